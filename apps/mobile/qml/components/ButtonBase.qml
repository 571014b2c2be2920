// What every button of ours shares: an optional leading icon; a click, Enter, Space and a
// screen reader's Press activate it; a focus ring when the keyboard brought focus, a faint
// layer on hover and no highlight or splash when pressed. Plain Qt Quick items: the first
// screens load no control library.
import QtQuick
import Tarnel.Mobile

Item {
    id: root

    property string text
    property string iconName
    property color foreground: Theme.scheme.primary
    property color fill: "transparent"
    property real radius: 12
    property real fontSize: 14
    property int fontWeight: Font.DemiBold
    property real letterSpacing: -0.2
    property bool underline: false
    property real leftPadding: 24
    property real rightPadding: 24
    property real topPadding: 10
    property real bottomPadding: 10

    readonly property real availableWidth: Math.max(0, width - leftPadding - rightPadding)
    readonly property real implicitContentHeight: content.implicitHeight
    readonly property bool hovered: pointer.containsMouse
    // How focus came, read by FocusKeeper; the ring shows only for the keyboard.
    readonly property int focusReason: FocusReason.reason
    readonly property bool visualFocus: FocusReason.byKeyboard
    readonly property color _ink: enabled ? foreground : Theme.alpha(Theme.scheme.onSurface, 0.38)
    // Space clicks when it is let go, as it does on every desktop button.
    property bool _spaceDown: false

    signal clicked()

    activeFocusOnTab: true
    implicitWidth: content.implicitWidth + leftPadding + rightPadding
    implicitHeight: Math.max(40, implicitContentHeight + topPadding + bottomPadding)
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.focusable: true
    Accessible.onPressAction: if (enabled) clicked()

    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()
    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Space) return;
        event.accepted = true;
        _spaceDown = true;
    }
    Keys.onReleased: (event) => {
        if (event.key !== Qt.Key_Space || event.isAutoRepeat || !_spaceDown) return;
        event.accepted = true;
        _spaceDown = false;
        if (enabled) clicked();
    }
    onActiveFocusChanged: if (!activeFocus) _spaceDown = false

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.fill
        // A faint state layer on hover; no ripple and no pressed highlight.
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: root.foreground
            opacity: root.enabled && root.hovered ? 0.08 : 0
        }
        FocusRing {
            shownFor: root.visualFocus
            radius: root.radius
            fill: root.fill
            ink: root._ink
        }
    }

    Item {
        id: content
        x: root.leftPadding
        y: root.topPadding
        width: root.availableWidth
        height: Math.max(0, root.height - root.topPadding - root.bottomPadding)
        implicitWidth: (glyph.visible ? glyph.width + row.spacing : 0) + label.implicitWidth
        implicitHeight: Math.max(glyph.visible ? glyph.height : 0, label.implicitHeight)

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            Icon {
                id: glyph
                visible: root.iconName !== ""
                anchors.verticalCenter: parent.verticalCenter
                name: root.iconName
                size: 18
                color: root._ink
            }
            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, root.availableWidth - (glyph.visible ? glyph.width + row.spacing : 0))
                text: root.text
                color: root._ink
                font.pixelSize: root.fontSize * Theme.escalaDeTexto
                font.weight: root.fontWeight
                font.letterSpacing: root.letterSpacing
                font.underline: root.underline
                elide: Text.ElideRight
            }
        }
    }

    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        // A click focuses the button, without the ring.
        onPressed: root.forceActiveFocus(Qt.MouseFocusReason)
        onClicked: root.clicked()
    }
}
