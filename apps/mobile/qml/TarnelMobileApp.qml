import QtQuick

// The root of the application: fills the window and shows the home screen.
Item {
    id: app
    objectName: "tarnelMobileApp"
    anchors.fill: parent

    MeshHomePage {
        anchors.fill: parent
    }
}
