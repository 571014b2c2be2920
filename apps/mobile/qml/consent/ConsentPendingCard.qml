// The VPN tab's card that asks for a review of the data declaration.
import QtQuick
import QtQuick.Layouts
import Tarnel.Mobile

Card {
    id: root
    objectName: "consentPendingCard"

    signal review()

    RowLayout {
        spacing: 10
        Layout.fillWidth: true
        Icon {
            name: "privacy_tip_outlined"
            size: 20
        }
        AppText {
            text: L.t("Qué datos envía esta app")
            textStyle: AppText.TitleMedium
            Layout.fillWidth: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }
    AppText {
        text: L.t("Antes de conectar, revisa qué datos envía tarnel al servidor de control de tu red.")
        color: Theme.tono.muted
        Layout.fillWidth: true
    }
    FilledButton {
        objectName: "consentReview"
        text: L.t("Revisar y aceptar")
        iconName: "checklist"
        Layout.fillWidth: true
        onClicked: root.review()
    }
}
