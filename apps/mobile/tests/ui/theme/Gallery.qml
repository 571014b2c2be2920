// Every component of ours on one page, for looking at the design in both brightnesses.
import QtQuick
import QtQuick.Layouts
import Tarnel.Mobile

Rectangle {
    id: page
    width: 1100
    height: 760
    color: Theme.superficies.page

    RowLayout {
        anchors.fill: parent
        anchors.margins: 0
        spacing: 0

        NavRail {
            Layout.fillHeight: true
            destinations: [{ label: "VPN", icon: "vpn_lock" }, { label: "Cuentas", icon: "people" },
                           { label: "Ajustes", icon: "settings" }]
            currentIndex: 1
        }
        Divider { vertical: true; thickness: 1; Layout.fillHeight: true }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 16
            spacing: 16

            RowLayout {
                spacing: 16
                Layout.alignment: Qt.AlignTop
                Card {
                    Layout.preferredWidth: 330
                    Layout.alignment: Qt.AlignTop
                    AppText { text: "Qué datos envía esta app"; textStyle: AppText.TitleMedium }
                    AppText { text: "Título grande"; textStyle: AppText.TitleLarge }
                    AppText { text: "Texto normal que ocupa varias líneas si hace falta, con un límite."; lineasBase: 1; Layout.fillWidth: true }
                    AppText { text: "Texto secundario"; color: Theme.tono.muted; textStyle: AppText.BodySmall }
                    FilledButton { text: "Revisar y aceptar"; iconName: "checklist"; Layout.fillWidth: true }
                    FilledButton { text: "Desactivado"; enabled: false }
                    OutlinedButton { text: "Copiar host"; iconName: "content_copy" }
                    RowLayout {
                        TextButton { text: "Ahora no" }
                        TextButton { text: "Política de privacidad"; underline: true; fontSize: 12; foreground: Theme.tono.muted }
                    }
                    RowLayout {
                        IconButton { iconName: "refresh"; toolTip: "Actualizar" }
                        IconButton { iconName: "refresh"; toolTip: "Actualizar"; tint: Theme.tono.success }
                        IconButton { iconName: "refresh"; toolTip: "Actualizar"; enabled: false }
                        IconButton { iconName: "delete_outline"; toolTip: "Quitar"; iconColor: Theme.tono.danger }
                        ToggleSwitch { checked: true }
                        ToggleSwitch { checked: false }
                    }
                }
                Card {
                    Layout.preferredWidth: 330
                    Layout.alignment: Qt.AlignTop
                    FilledTextField { label: "Email"; Layout.fillWidth: true }
                    FilledTextField { objectName: "focused"; label: "Código de acceso"; text: "123456"; Layout.fillWidth: true; Component.onCompleted: forceActiveFocus() }
                    FilledTextField { label: "Usuario SSH por defecto"; iconName: "person_outline"; text: "meshop"; Layout.fillWidth: true }
                    FilledTextField { label: "Email"; text: "ana@example.com"; enabled: false; Layout.fillWidth: true }
                    LinearProgress { Layout.fillWidth: true }
                    CircularProgress { Layout.alignment: Qt.AlignHCenter }
                }
                Card {
                    Layout.preferredWidth: 300
                    Layout.alignment: Qt.AlignTop
                    padding: 0
                    spacing: 0
                    ListRow { iconName: "language"; title: "Idioma"; Icon { name: "chevron_right"; color: Theme.tono.muted } }
                    Divider { Layout.fillWidth: true }
                    ListRow { iconName: "bolt"; title: "Conectar automáticamente"; subtitle: "Al abrir la app"; ToggleSwitch { checked: true } }
                    Divider { Layout.fillWidth: true }
                    ListRow { iconName: "privacy_tip_outlined"; title: "Datos que envía la app"; subtitle: "Ya has aceptado esta declaración." }
                    Divider { Layout.fillWidth: true }
                    ListRow { iconName: "restart_alt"; title: "Recrear VPN"; enabled: false }
                }
            }
            Flow {
                spacing: 10
                Layout.fillWidth: true
                Repeater {
                    model: ["refresh", "vpn_lock", "people", "settings", "email", "person", "person_outline",
                            "check_circle", "add", "chevron_right", "privacy_tip_outlined", "arrow_outward",
                            "shield_outlined", "checklist", "devices", "badge_outlined", "power_settings_new",
                            "memory", "dns_outlined", "terminal", "lan_outlined", "numbers", "content_copy",
                            "devices_other_outlined", "delete_outline", "circle", "phone_iphone", "tablet_mac",
                            "laptop_mac", "phone_android", "desktop_windows", "settings_outlined", "language",
                            "bolt", "restart_alt", "bug_report_outlined", "launch", "public",
                            "auto_awesome_outlined", "close", "error_outline"]
                    Icon { required property string modelData; name: modelData; color: Theme.tono.success }
                }
            }
            RowLayout {
                spacing: 6
                Repeater {
                    model: ["muted", "success", "pending", "caution", "danger", "info", "tile", "tileBorder", "offline"]
                    Rectangle { required property string modelData; width: 40; height: 24; radius: 4; color: Theme.tono[modelData] }
                }
                Repeater {
                    model: ["primary", "onPrimary", "primaryContainer", "secondaryContainer", "error", "surface", "outline"]
                    Rectangle { required property string modelData; width: 40; height: 24; radius: 4; color: Theme.scheme[modelData]; border.color: "grey"; border.width: 1 }
                }
            }
            Item { Layout.fillHeight: true }
        }
    }

    MessageBar {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: 16
        width: 420
        text: "Copiado: SSH"
        shown: true
    }
    BottomNavBar {
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        width: 360
        anchors.bottomMargin: 90
        destinations: [{ label: "VPN", icon: "vpn_lock" }, { label: "Cuentas", icon: "people" },
                       { label: "Ajustes", icon: "settings" }]
        currentIndex: 0
    }
}
