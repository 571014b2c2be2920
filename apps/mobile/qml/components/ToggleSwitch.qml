// An on/off switch: a track that fills with the primary colour and a round handle that slides
// across. A click, Space, Enter, and Toggle or Press from a screen reader flip it; `toggled`
// reports a flip by the user.
import QtQuick
import Tarnel.Mobile

Pressable {
    id: root

    property bool checked: false
    signal toggled()

    implicitWidth: track.implicitWidth
    implicitHeight: Math.max(track.implicitHeight, 40)
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onToggleAction: clicked()
    onClicked: {
        if (!enabled)
            return;
        checked = !checked;
        toggled();
    }

    Rectangle {
        id: track
        implicitWidth: 52
        implicitHeight: 32
        width: implicitWidth
        height: implicitHeight
        y: (root.height - height) / 2
        radius: height / 2
        opacity: root.enabled ? 1 : 0.38
        color: root.checked ? Theme.scheme.primary : Theme.scheme.surfaceContainerHighest
        border.width: root.checked ? 0 : 2
        border.color: root.visualFocus ? Theme.superficies.accent : Theme.scheme.outline

        Rectangle {
            readonly property real size: root.checked ? 24 : 16
            width: size
            height: size
            radius: size / 2
            x: root.checked ? parent.width - width - 4 : 8
            y: (parent.height - height) / 2
            color: root.checked ? Theme.scheme.onPrimary : Theme.scheme.outline
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }
}
