// The data declaration as a full page without title bar: one card at most 430 wide, centred,
// scrolling when it does not fit. It decides nothing: its buttons report to the caller.
import QtQuick
import QtQuick.Layouts
import Tarnel.Mobile

Rectangle {
    id: root
    objectName: "dataConsentScreen"

    property bool accepted: false
    signal accept()
    signal leave()
    signal privacyPolicy()

    readonly property var sent: [
        "La dirección IP de malla asignada a este dispositivo.",
        "El nombre de este dispositivo, tal como lo verán los demás.",
        "Las claves públicas WireGuard de este dispositivo y las direcciones por las que se le puede alcanzar, que el servidor reparte entre los dispositivos de tu red."
    ]
    readonly property var assurances: [
        "No se envía ningún dato a terceros.",
        "tarnel no inspecciona ni registra tu tráfico: la VPN solo transporta paquetes entre tus dispositivos.",
        "Tu cuenta (correo e identidad de inicio de sesión) se describe en la política de privacidad."
    ]

    color: Theme.superficies.page
    Keys.onEscapePressed: leave()

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: Math.max(height, card.implicitHeight + 48)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        property VerticalScrollBar scrollBar: VerticalScrollBar { flickable: flick }
        property FocusFollow focusFollow: FocusFollow { flickable: flick }

        Card {
            id: card
            objectName: "consentCard"
            width: Math.min(430, flick.width - 32)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(24, (flick.contentHeight - height) / 2)
            padding: 24
            spacing: 12

            Icon {
                name: "privacy_tip_outlined"
                size: 44
                color: Theme.scheme.primary
                Layout.alignment: Qt.AlignHCenter
            }
            AppText {
                objectName: "consentTitle"
                text: L.t("Qué datos envía esta app")
                font.pixelSize: 22 * Theme.escalaDeTexto
                font.weight: Font.ExtraBold
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            AppText {
                objectName: "consentIntro"
                text: L.t("Para unir este dispositivo a tu red, tarnel envía al servidor de control de tu red:")
                color: Theme.tono.muted
                Layout.fillWidth: true
                Layout.bottomMargin: 4
            }
            ColumnLayout {
                spacing: 0
                Layout.fillWidth: true
                Repeater {
                    model: root.sent.concat(root.assurances)
                    DeclarationLine {
                        required property string modelData
                        required property int index
                        objectName: "declarationLine" + index
                        lineIcon: index < root.sent.length ? "arrow_outward" : "shield_outlined"
                        lineText: L.t(modelData)
                    }
                }
            }

            AppText {
                objectName: "consentAcceptedNote"
                visible: root.accepted
                text: L.t("Ya has aceptado esta declaración.")
                font.pixelSize: 12 * Theme.escalaDeTexto
                color: Theme.tono.muted
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            FilledButton {
                objectName: "consentClose"
                visible: root.accepted
                text: L.t("Cerrar")
                Layout.fillWidth: true
                onClicked: root.leave()
            }
            FilledButton {
                objectName: "consentAccept"
                visible: !root.accepted
                text: L.t("Aceptar y continuar")
                Layout.fillWidth: true
                onClicked: root.accept()
            }
            TextButton {
                objectName: "consentNotNow"
                visible: !root.accepted
                text: L.t("Ahora no")
                Layout.fillWidth: true
                onClicked: root.leave()
            }
            TextButton {
                objectName: "consentPrivacy"
                text: L.t("Política de privacidad")
                fontSize: 12
                underline: true
                foreground: Theme.tono.muted
                Layout.alignment: Qt.AlignHCenter
                onClicked: root.privacyPolicy()
            }
        }
    }
}
