// A tooltip: a short text in a box that shows above `target` (below it near the window's top
// edge) once `shown` has held for `delay` ms, and goes at once when `shown` ends. A press
// hides it until `shown` ends and begins again. The box is drawn over the whole window, so
// that neither a scrolled list nor a card cuts it; screen readers find it as a tooltip.
// The item itself takes no room: inside a layout it is skipped. The box is made only while it
// shows: a list holds a tooltip in every row, and most are never opened.
import QtQuick
import Tarnel.Mobile

Item {
    id: root

    property Item target: parent
    property string text
    // When the tooltip is wanted: the pointer over the target, or the keyboard's focus on it.
    property bool shown: false
    property bool pressed: false
    property int delay: 500
    readonly property bool opened: bubble !== null
    // The box while it shows, else null.
    property Item bubble: null

    property bool _due: false
    property bool _dismissed: false
    readonly property bool _wanted: shown && !_dismissed && text !== "" && target !== null && target.visible
    readonly property bool _showing: _wanted && _due

    visible: false
    on_WantedChanged: {
        _due = false;
        if (_wanted)
            delayTimer.restart();
        else
            delayTimer.stop();
    }
    onShownChanged: if (!shown) _dismissed = false
    onPressedChanged: if (pressed) _dismissed = true
    on_ShowingChanged: {
        if (_showing && bubble === null && target.Window.contentItem)
            bubble = bubbleBox.createObject(target.Window.contentItem);
        else if (!_showing && bubble !== null)
            _closeBubble();
    }
    Component.onDestruction: _closeBubble()

    function _closeBubble() {
        if (bubble === null)
            return;
        bubble.visible = false;  // at once: destroy() takes effect later
        bubble.destroy();
        bubble = null;
    }

    Timer {
        id: delayTimer
        interval: root.delay
        onTriggered: root._due = true
    }

    // The colours of a desktop tooltip, the same in both themes.
    Component {
        id: bubbleBox

        Rectangle {
            z: 2000000  // over everything else in the window, dialogs included
            // As wide as the text, and never wider than the window: the text wraps beyond that.
            width: Math.min(label.implicitWidth + 12, parent ? parent.width - 2 * TooltipPlacement.margin : 0)
            height: label.implicitHeight + 12
            color: "#ffffff"
            border.color: "#353637"
            Accessible.role: Accessible.ToolTip
            Accessible.name: root.text

            function place() {
                if (!visible)
                    return;
                const at = TooltipPlacement.place(root.target, width, height);
                x = at.x;
                y = at.y;
            }
            Component.onCompleted: place()
            onWidthChanged: place()
            onHeightChanged: place()

            Text {
                id: label
                textFormat: Text.PlainText
                x: 6
                y: 6
                width: parent.width - 12
                text: root.text
                wrapMode: Text.Wrap
                color: "#000000"
                Accessible.ignored: true
            }
        }
    }
}
