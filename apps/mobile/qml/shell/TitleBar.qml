// The title bar of the main screen: page colour, the product icon and "tarnel" centred, the
// refresh action at the end (tinted while the tunnel is ready, disabled while busy).
import QtQuick
import QtQuick.Layouts
import Tarnel.Mobile

Rectangle {
    id: root

    required property MeshHomePageState homeState

    implicitHeight: 56
    color: Theme.superficies.page

    Row {
        anchors.centerIn: parent
        spacing: 10
        Accessible.role: Accessible.Heading
        Accessible.name: "tarnel"

        RoundedImage {
            objectName: "titleIcon"
            width: 30
            height: 30
            radius: 7
            source: "qrc:/tarnel/assets/app-icon-256.png"
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "titleText"
            text: "tarnel"
            color: Theme.superficies.foreground
            font.pixelSize: 17 * Theme.escalaDeTexto
            font.weight: Font.DemiBold
            font.letterSpacing: -0.3
            anchors.verticalCenter: parent.verticalCenter
            Accessible.ignored: true
        }
    }

    IconButton {
        objectName: "refreshButton"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        iconName: "refresh"
        toolTip: L.t("Actualizar")
        enabled: !root.homeState.busy
        tint: root.homeState.tunnelReady ? Theme.tono.success : "transparent"
        onClicked: root.homeState.refreshNow()
    }
}
