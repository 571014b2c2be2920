// An on/off switch: a track that fills with the primary colour and a round handle. Toggle or
// Press from a screen reader flips it as a click does.
import QtQuick
import QtQuick.Controls.Basic
import Tarnel.Mobile

Switch {
    id: root

    focusPolicy: Qt.StrongFocus
    padding: 0
    spacing: 0
    implicitWidth: indicator.implicitWidth + leftPadding + rightPadding
    implicitHeight: Math.max(indicator.implicitHeight, 40)
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.onToggleAction: _flip()
    Accessible.onPressAction: _flip()
    Keys.onReturnPressed: _flip()
    Keys.onEnterPressed: _flip()

    function _flip() {
        if (!enabled)
            return;
        toggle();
        toggled();
    }

    indicator: Rectangle {
        implicitWidth: 52
        implicitHeight: 32
        x: root.leftPadding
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
    contentItem: Item {}
}
