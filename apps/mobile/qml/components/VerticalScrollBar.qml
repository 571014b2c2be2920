// The vertical scroll bar of a Flickable, on its right edge: a thin rounded handle that shows
// while the content moves or the pointer is on the bar, then fades out. Dragging the handle
// scrolls; a press beside it brings the handle there. Screen readers see a scroll bar and
// move it with Increase and Decrease.
import QtQuick

Item {
    id: root

    required property Flickable flickable

    readonly property real size: flickable.visibleArea.heightRatio
    readonly property real position: flickable.visibleArea.yPosition
    readonly property bool pressed: pointer.pressed
    readonly property bool active: flickable.movingVertically || pointer.containsMouse || pointer.pressed
    readonly property real padding: 2
    readonly property real _minimumSize: width / Math.max(1, height)
    readonly property real _visualSize: Math.min(1, Math.max(size, _minimumSize))
    readonly property real _visualPosition: _minimumSize > size && size < 1
                                            ? position * (1 - _minimumSize) / (1 - size) : position
    readonly property real _available: height - 2 * padding
    // Where the pointer holds the handle, as a part of the content's height.
    property real _grip: 0

    parent: flickable
    x: flickable.width - width
    width: handle.implicitWidth + 2 * padding
    height: flickable.height
    Accessible.role: Accessible.ScrollBar
    Accessible.onIncreaseAction: increase()
    Accessible.onDecreaseAction: decrease()

    // A tenth of the content further down or up, as a screen reader asks.
    function increase() { _moveTo(position + 0.1); }
    function decrease() { _moveTo(position - 0.1); }

    function _moveTo(at) {
        flickable.contentY = flickable.originY + Math.max(0, Math.min(1 - size, at)) * flickable.contentHeight;
    }
    function _scrollTo(y) { _moveTo((y - padding) / Math.max(1, _available) - _grip); }

    Rectangle {
        id: handle
        implicitWidth: 6
        x: root.padding
        y: root.padding + root._visualPosition * root._available
        width: root.width - 2 * root.padding
        height: root._visualSize * root._available
        radius: width / 2
        color: root.pressed ? "#353637" : "#bdbdbd"
        opacity: 0

        states: State {
            name: "active"
            when: root.active && root.size < 1
            PropertyChanges { handle.opacity: 0.75 }
        }
        transitions: Transition {
            from: "active"
            SequentialAnimation {
                PauseAnimation { duration: 450 }
                NumberAnimation { target: handle; property: "opacity"; duration: 200; to: 0 }
            }
        }
    }

    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        onPressed: (mouse) => {
            const at = (mouse.y - root.padding) / Math.max(1, root._available) - root.position;
            const held = Math.max(root.size, root._minimumSize);
            root._grip = at >= 0 && at <= held ? at : held / 2;
        }
        onPositionChanged: (mouse) => { if (pressed) root._scrollTo(mouse.y); }
        onReleased: (mouse) => root._scrollTo(mouse.y)
    }
}
