// A device's picture: its icon on a rounded tile, green when online, with a round badge over
// the bottom-right corner (filled when online, a ring when offline).
import QtQuick
import Tarnel.Mobile

Rectangle {
    id: root

    property string icon
    property bool online: false
    // The card behind the avatar, for the badge's ring.
    property color cardColor: Theme.superficies.surface

    implicitWidth: 44
    implicitHeight: 44
    radius: 12
    color: Theme.tono.tile
    // Its row says whether the device is online.
    Accessible.ignored: true

    Icon {
        anchors.centerIn: parent
        name: root.icon
        size: 24
        color: root.online ? Theme.tono.success : Theme.tono.muted
    }
    Rectangle {
        objectName: "onlineBadge"
        width: 14
        height: 14
        radius: 7
        x: parent.width - width + 3
        y: parent.height - height + 3
        color: root.online ? Theme.tono.success : root.cardColor
        border.width: 2
        border.color: root.online ? root.cardColor : Theme.tono.offline
    }
}
