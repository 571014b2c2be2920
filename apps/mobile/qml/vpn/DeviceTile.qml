// One row of the device list: avatar, name over subtitle, copy-IP and copy-SSH buttons (shown
// disabled when the row offers no such action) and, only when offered, a remove button.
// Screen readers find the row as one item named by the device's name, subtitle (address and
// system) and online state; its buttons are inside it.
import QtQuick
import QtQuick.Layouts
import Tarnel.Mobile

Item {
    id: root

    property string name
    property string subtitle
    property string icon
    property bool online: false
    property bool canCopyIp: false
    property bool sshEnabled: false
    property bool canRemove: false

    signal copyIp()
    signal copySsh()
    signal remove()

    implicitHeight: Math.max(64, row.implicitHeight + 16)
    Accessible.role: Accessible.ListItem
    Accessible.name: [name, subtitle, online ? L.t("en línea") : L.t("desconectado")]
                     .filter(part => part !== "").join(", ")

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 12

        DeviceAvatar {
            objectName: "deviceAvatar"
            icon: root.icon
            online: root.online
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            AppText {
                objectName: "deviceName"
                text: root.name
                font.weight: Font.Bold
                lineasBase: 1
                lineasMaximo: 2
                Layout.fillWidth: true
                Accessible.ignored: true
            }
            AppText {
                objectName: "deviceSubtitle"
                text: root.subtitle
                textStyle: AppText.BodySmall
                color: Theme.tono.muted
                lineasBase: 1
                lineasMaximo: 2
                Layout.fillWidth: true
                Accessible.ignored: true
            }
        }
        IconButton {
            objectName: "copyIpButton"
            iconName: "content_copy"
            toolTip: L.t("Copiar IP")
            Accessible.name: L.t("Copiar IP") + ", " + root.name
            enabled: root.canCopyIp
            onClicked: root.copyIp()
        }
        IconButton {
            objectName: "copySshButton"
            iconName: "terminal"
            toolTip: L.t("Copiar SSH")
            Accessible.name: L.t("Copiar SSH") + ", " + root.name
            enabled: root.sshEnabled
            onClicked: root.copySsh()
        }
        // The remove button's place stays when it is left out, so the columns line up.
        Item {
            implicitWidth: 40
            implicitHeight: 40
            IconButton {
                objectName: "removeButton"
                anchors.fill: parent
                visible: root.canRemove
                iconName: "delete_outline"
                iconColor: Theme.tono.danger
                toolTip: L.t("Quitar de la red")
                Accessible.name: L.t("Quitar de la red") + ", " + root.name
                onClicked: root.remove()
            }
        }
    }
}
