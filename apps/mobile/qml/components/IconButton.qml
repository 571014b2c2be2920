// A round icon button with a tooltip, which is also its accessible name; the tooltip shows
// for the pointer and for the keyboard's focus. A `tint` colours the icon and a 15 %
// background of the same colour.
import QtQuick
import Tarnel.Mobile

Pressable {
    id: root

    property string iconName
    property string toolTip
    property color tint: "transparent"
    property color iconColor: Theme.tono.muted
    property real iconSize: 24

    readonly property bool _tinted: tint.a > 0

    implicitWidth: 40
    implicitHeight: 40
    Accessible.name: toolTip

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root._tinted ? Theme.alpha(root.tint, 0.15)
                            : root.hovered && root.enabled ? Theme.alpha(Theme.scheme.onSurface, 0.08)
                                                           : "transparent"
        FocusRing {
            shownFor: root.visualFocus
            radius: width / 2
        }
    }
    Icon {
        anchors.fill: parent
        name: root.iconName
        size: root.iconSize
        color: !root.enabled ? Theme.alpha(Theme.scheme.onSurface, 0.38)
                             : root._tinted ? root.tint : root.iconColor
    }
    Tooltip {
        text: root.toolTip
        shown: root.hovered || root.visualFocus
        pressed: root.pressed
    }
}
