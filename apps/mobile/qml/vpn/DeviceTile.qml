// One row of the device list: avatar, name over subtitle, copy-IP and copy-SSH buttons (shown
// disabled when the row offers no such action) and, only when offered, a remove button.
// Screen readers find the row as one item named by the device's name, subtitle (address and
// system) and online state; its buttons are inside it. While the list is searched, the name
// and subtitle show the matches marked; the last-seen time is the row's tooltip and its
// accessible description.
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
    // The name and subtitle escaped with the matches in <b>, or empty to show them plainly.
    property string nameMarkup
    property string subtitleMarkup
    property string lastSeen

    // Bold alone would not show in the bold name: matches are underlined too.
    function _marked(markup) {
        return markup.replace(/<b>/g, "<b><u>").replace(/<\/b>/g, "</u></b>");
    }

    signal copyIp()
    signal copySsh()
    signal remove()

    implicitHeight: Math.max(64, row.implicitHeight + 16)
    Accessible.role: Accessible.ListItem
    Accessible.name: [name, subtitle, online ? L.t("en línea") : L.t("desconectado")]
                     .filter(part => part !== "").join(", ")
    Accessible.description: lastSeen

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
            HoverHandler { id: textHover }
            TapHandler { id: textTap }
            Tooltip {
                objectName: "lastSeenToolTip"
                text: root.lastSeen
                shown: textHover.hovered
                pressed: textTap.pressed
            }
            // Names and addresses come from the network: never read as markup of their own.
            AppText {
                objectName: "deviceName"
                text: root.nameMarkup !== "" ? root._marked(root.nameMarkup) : root.name
                textFormat: root.nameMarkup !== "" ? Text.StyledText : Text.PlainText
                font.weight: Font.Bold
                lineasBase: 1
                lineasMaximo: 2
                Layout.fillWidth: true
                Accessible.ignored: true
            }
            AppText {
                objectName: "deviceSubtitle"
                text: root.subtitleMarkup !== "" ? root._marked(root.subtitleMarkup) : root.subtitle
                textFormat: root.subtitleMarkup !== "" ? Text.StyledText : Text.PlainText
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
