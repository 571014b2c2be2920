// The sign-in screen: one centred card at most 430 wide that scrolls when the window is
// short; intro, e-mail form or code form from the controller's fields, or the offline state
// when the stored accounts could not be checked.
import QtQuick
import QtQuick.Layouts
import Tarnel.Mobile

Item {
    id: root
    objectName: "accountGate"

    required property MeshHomePageState homeState

    readonly property bool busy: homeState.accountBusy
    readonly property bool offline: homeState.offline
    readonly property bool emailForm: homeState.emailMode && !homeState.otpSent
    readonly property bool codeForm: homeState.emailMode && homeState.otpSent

    // The code form keeps the e-mail field, locked: the keyboard moves on to the code.
    onCodeFormChanged: if (codeForm) Qt.callLater(() => forms.item.codeField.forceActiveFocus(Qt.OtherFocusReason))

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: Math.max(height, column.implicitHeight + 48)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        property VerticalScrollBar scrollBar: VerticalScrollBar { flickable: flick }
        property FocusFollow focusFollow: FocusFollow { flickable: flick }

        Card {
            id: column
            objectName: "gateCard"
            width: Math.min(430, flick.width - 32)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(24, (flick.contentHeight - height) / 2)
            padding: 24
            spacing: 14

            RoundedImage {
                objectName: "gateIcon"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 76
                Layout.preferredHeight: 76
                radius: 18
                source: "qrc:/tarnel/assets/app-icon-256.png"
            }
            AppText {
                text: "tarnel"
                textStyle: AppText.Headline
                font.pixelSize: 32 * Theme.escalaDeTexto
                font.weight: Font.ExtraBold
                font.letterSpacing: -0.8
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            // The offline state's title and buttons, the cancel button and the progress bar are
            // made only when they show, as the forms below.
            Loader {
                active: root.offline
                visible: active
                Layout.fillWidth: true
                sourceComponent: AppText {
                    objectName: "gateOfflineTitle"
                    text: L.t("No se puede conectar con el servicio de cuentas")
                    textStyle: AppText.TitleMedium
                    horizontalAlignment: Text.AlignHCenter
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }
            AppText {
                objectName: "gateSubtitle"
                text: root.offline
                      ? L.t("Tus cuentas siguen guardadas en este dispositivo. Se volverá a intentar automáticamente.")
                      : root.homeState.addingAccount
                      ? L.t("Entra con otra cuenta. La que tienes abierta sigue abierta.")
                      : L.t("Inicia sesión para guardar tus dispositivos y preferencias de forma segura.")
                color: Theme.tono.muted
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
                Layout.bottomMargin: 6
            }

            // Offline: the accounts are kept; check them again, or sign in with another one
            Loader {
                active: root.offline
                visible: active
                Layout.fillWidth: true
                sourceComponent: ColumnLayout {
                    spacing: column.spacing
                    FilledButton {
                        objectName: "gateRetry"
                        text: L.t("Reintentar")
                        enabled: !root.homeState.checkingAccounts
                        Layout.fillWidth: true
                        onClicked: root.homeState.gateRetry()
                    }
                    TextButton {
                        objectName: "gateSignInAnother"
                        text: L.t("Iniciar sesión con otra cuenta")
                        Layout.fillWidth: true
                        onClicked: root.homeState.gateSignInAnother()
                    }
                }
            }

            // Intro
            OutlinedButton {
                objectName: "gateContinue"
                visible: !root.offline && !root.homeState.emailMode
                text: L.t("Continuar con Email")
                iconName: "email"
                enabled: !root.busy
                onClicked: root.homeState.gateContinueWithEmail()
            }
            Loader {
                active: !root.offline && !root.homeState.emailMode && root.homeState.addingAccount
                visible: active
                Layout.fillWidth: true
                sourceComponent: TextButton {
                    objectName: "gateCancel"
                    text: L.t("Cancelar")
                    enabled: !root.busy
                    onClicked: root.homeState.gateCancel()
                }
            }

            // E-mail and code forms: made when the e-mail sign-in is chosen.
            Loader {
                id: forms
                active: root.homeState.emailMode
                visible: active
                Layout.fillWidth: true
                sourceComponent: ColumnLayout {
                    readonly property Item codeField: codeField
                    spacing: column.spacing
                    FilledTextField {
                        objectName: "gateEmail"
                        label: L.t("Email")
                        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                        enabled: root.emailForm && !root.busy
                        text: root.homeState.emailController.text
                        onTextEdited: root.homeState.emailController.text = text
                        onAccepted: if (root.emailForm) root.homeState.gateSendCode()
                        Layout.fillWidth: true
                    }
                    FilledTextField {
                        id: codeField
                        objectName: "gateCode"
                        visible: root.codeForm
                        label: L.t("Código de acceso")
                        inputMethodHints: Qt.ImhDigitsOnly
                        enabled: !root.busy
                        text: root.homeState.otpController.text
                        onTextEdited: root.homeState.otpController.text = text
                        onAccepted: root.homeState.gateSignIn()
                        Layout.fillWidth: true
                    }
                    FilledTextField {
                        objectName: "gateName"
                        visible: root.codeForm
                        label: L.t("Nombre (opcional)")
                        enabled: !root.busy
                        text: root.homeState.displayNameController.text
                        onTextEdited: root.homeState.displayNameController.text = text
                        onAccepted: root.homeState.gateSignIn()
                        Layout.fillWidth: true
                    }
                    FilledButton {
                        objectName: "gateSend"
                        visible: root.emailForm
                        text: L.t("Enviar código")
                        enabled: !root.busy
                        Layout.fillWidth: true
                        onClicked: root.homeState.gateSendCode()
                    }
                    FilledButton {
                        objectName: "gateSignIn"
                        visible: root.codeForm
                        text: L.t("Iniciar sesión")
                        enabled: !root.busy
                        Layout.fillWidth: true
                        onClicked: root.homeState.gateSignIn()
                    }
                    TextButton {
                        objectName: "gateBack"
                        text: L.t("Volver")
                        enabled: !root.busy
                        Layout.fillWidth: true
                        onClicked: root.homeState.gateBack()
                    }
                }
            }

            Loader {
                active: root.busy || (root.offline && root.homeState.checkingAccounts)
                visible: active
                Layout.fillWidth: true
                sourceComponent: LinearProgress {
                    objectName: "gateBusy"
                    label: root.offline ? L.t("Reintentar")
                         : root.codeForm ? L.t("Iniciar sesión") : L.t("Enviar código")
                }
            }
            AppText {
                objectName: "gateError"
                visible: root.homeState.accountError !== ""
                text: root.homeState.accountError
                color: Theme.scheme.error
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            AppText {
                objectName: "gateNote"
                text: L.t("Tarnel sólo usa tu identidad para crear tu cuenta y sincronizar preferencias.")
                textStyle: AppText.BodySmall
                color: Theme.tono.muted
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
                Layout.topMargin: 4
            }
            TextButton {
                objectName: "gatePrivacy"
                text: L.t("Política de privacidad")
                fontSize: 12
                underline: true
                foreground: Theme.tono.muted
                Layout.alignment: Qt.AlignHCenter
                onClicked: root.homeState.openPrivacyPolicyNow()
            }
        }
    }
}
