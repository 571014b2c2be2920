// The root of the interface: the page colour under everything and the home screen. Light or
// dark follows the platform through the theme, which blends a change over 200 ms.
import QtQuick
import Tarnel.Mobile

Rectangle {
    id: app
    objectName: "tarnelMobileApp"
    anchors.fill: parent
    color: Theme.superficies.page

    MeshHomePage {
        anchors.fill: parent
        focus: true
    }
}
