// A round icon button with a tooltip, which is also its accessible name; a screen reader's
// Press activates it. A `tint` colours the icon and a 15 % background of the same colour.
import QtQuick
import QtQuick.Controls.Basic
import Tarnel.Mobile

AbstractButton {
    id: root

    property string iconName
    property string toolTip
    property color tint: "transparent"
    property color iconColor: Theme.tono.muted
    property real iconSize: 24

    readonly property bool _tinted: tint.a > 0

    implicitWidth: 40
    implicitHeight: 40
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: toolTip
    Accessible.onPressAction: if (enabled) clicked()
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()

    ToolTip.visible: toolTip !== "" && (hovered || visualFocus)
    ToolTip.text: toolTip
    ToolTip.delay: 500

    contentItem: Icon {
        name: root.iconName
        size: root.iconSize
        color: !root.enabled ? Theme.alpha(Theme.scheme.onSurface, 0.38)
                             : root._tinted ? root.tint : root.iconColor
    }
    background: Rectangle {
        radius: width / 2
        color: root._tinted ? Theme.alpha(root.tint, 0.15)
                            : root.hovered && root.enabled ? Theme.alpha(Theme.scheme.onSurface, 0.08)
                                                           : "transparent"
        FocusRing {
            shownFor: root.visualFocus
            radius: width / 2
        }
    }
}
