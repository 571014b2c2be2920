// The Settings tab: preferences, language and automatic connection, the data declaration,
// maintenance actions and links.
import QtQuick
import QtQuick.Layouts
import Tarnel.Mobile

Flickable {
    id: root
    objectName: "settingsTab"

    required property MeshHomePageState homeState

    contentHeight: column.implicitHeight + 32
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    property VerticalScrollBar scrollBar: VerticalScrollBar { flickable: root }
    property FocusFollow focusFollow: FocusFollow { flickable: root }

    component LaunchIcon: Icon {
        name: "launch"
        size: 18
        color: Theme.tono.muted
    }
    component Chevron: Icon {
        name: "chevron_right"
        color: Theme.tono.muted
    }

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 12

        Card {
            objectName: "preferencesCard"
            Layout.fillWidth: true

            RowLayout {
                spacing: 8
                Icon {
                    name: "settings_outlined"
                    size: 20
                    color: Theme.tono.muted
                }
                AppText {
                    text: L.t("Preferencias")
                    textStyle: AppText.TitleMedium
                    Accessible.role: Accessible.Heading
                    Layout.fillWidth: true
                }
            }
            FilledTextField {
                id: sshUserField
                objectName: "sshUserField"
                label: L.t("Usuario SSH por defecto")
                iconName: "person_outline"
                text: root.homeState.sshUserController.text
                onTextEdited: root.homeState.sshUserController.text = text
                Layout.fillWidth: true
                Layout.bottomMargin: 10  // the labelled field's own gap below it
                Connections {
                    target: root.homeState.sshUserController
                    function onTextChanged() {
                        if (sshUserField.text !== root.homeState.sshUserController.text)
                            sshUserField.text = root.homeState.sshUserController.text;
                    }
                }
            }
        }

        Card {
            padding: 0
            spacing: 0
            Layout.fillWidth: true

            ListRow {
                objectName: "languageRow"
                iconName: "language"
                title: L.t("Idioma")
                Accessible.description: root.homeState.langLabel
                onClicked: languagePicker.open()

                AppText {
                    objectName: "languageLabel"
                    text: root.homeState.langLabel
                    color: Theme.scheme.onSurfaceVariant
                    Accessible.ignored: true  // the row's description
                }
                Chevron {}
            }
            Divider { Layout.fillWidth: true }
            SwitchRow {
                objectName: "autoConnectRow"
                iconName: "bolt"
                title: L.t("Conectar automáticamente")
                subtitle: L.t("Al abrir la app")
                on: root.homeState.autoConnect
                switchItem.objectName: "autoConnectSwitch"
                onSwitched: (value) => root.homeState.setAutoConnectFromSwitch(value)
            }
        }

        Card {
            padding: 0
            Layout.fillWidth: true

            ListRow {
                objectName: "consentRow"
                iconName: "privacy_tip_outlined"
                title: L.t("Datos que envía la app")
                subtitle: root.homeState.consentAccepted
                          ? L.t("Ya has aceptado esta declaración.")
                          : L.t("Antes de conectar, revisa qué datos envía tarnel al servidor de control de tu red.")
                onClicked: root.homeState.showConsentScreenNow()
                Chevron {}
            }
        }

        Card {
            padding: 0
            spacing: 0
            Layout.fillWidth: true

            ListRow {
                objectName: "resetVpnRow"
                iconName: "restart_alt"
                title: L.t("Recrear VPN")
                subtitle: L.t("Vuelve a crear la configuración de VPN del sistema")
                enabled: !root.homeState.busy
                onClicked: root.homeState.resetNow()
            }
            Divider { Layout.fillWidth: true }
            ListRow {
                objectName: "copyDiagnosticsRow"
                iconName: "bug_report_outlined"
                title: L.t("Copiar diagnóstico")
                subtitle: L.t("Para enviarlo si algo no funciona")
                onClicked: root.homeState.copyDiagnosticsNow()
            }
        }

        Card {
            padding: 0
            spacing: 0
            Layout.fillWidth: true

            ListRow {
                objectName: "websiteRow"
                iconName: "public"
                title: L.t("Sitio web")
                subtitle: root.homeState.productWebHost
                onClicked: root.homeState.openProductSite()
                LaunchIcon {}
            }
            Divider { Layout.fillWidth: true }
            ListRow {
                objectName: "privacyRow"
                iconName: "privacy_tip_outlined"
                title: L.t("Política de privacidad")
                onClicked: root.homeState.openPrivacyPolicyNow()
                LaunchIcon {}
            }
            Divider { Layout.fillWidth: true }
            ListRow {
                objectName: "makerRow"
                iconName: "auto_awesome_outlined"
                title: L.t("Un proyecto de quorvex")
                subtitle: root.homeState.makerWebHost
                onClicked: root.homeState.openMakerSite()
                LaunchIcon {}
            }
        }
    }

    SimpleDialog {
        id: languagePicker
        objectName: "languagePicker"

        property var languages: []
        onAboutToShow: languages = root.homeState.languageOptions()

        title: L.t("Idioma")
        options: languages.concat([{ label: L.t("Cancelar"), color: Theme.tono.muted }])
        // The dialog has closed when this runs; then the language is set.
        onChosen: (index) => {
            if (index < languages.length)
                root.homeState.setLocaleNow(languages[index].code);
        }
    }
}
