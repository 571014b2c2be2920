import QtQuick
import QtQuick.Controls
import Tarnel.Mobile

// The home screen: one controller, redrawn from its properties on every changed().
Item {
    id: page
    objectName: "meshHomePage"

    property alias homeState: homeState

    MeshHomePageState {
        id: homeState
    }

    Component.onCompleted: homeState.attach()
    Component.onDestruction: homeState.detach()

    Column {
        anchors.centerIn: parent
        spacing: 8

        Label {
            objectName: "title"
            text: "tarnel"
            font.pixelSize: 22
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Label {
            objectName: "statusLine"
            text: homeState.statusText
            anchors.horizontalCenter: parent.horizontalCenter
        }
    }

    Label {
        objectName: "toast"
        visible: homeState.toast.visible
        text: homeState.toast.message
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: 16
    }
}
