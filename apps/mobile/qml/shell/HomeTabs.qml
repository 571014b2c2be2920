// The main screen: title bar, the three tabs in a rail (wider than 600) or a bottom bar (600
// and narrower), and the selected tab's content, at most 760 wide and centred.
//
// Each tab is a file of its own (vpn/VpnTab.qml, accounts/AccountsTab.qml,
// settings/SettingsTab.qml) with a `homeState` property, which the shell sets when it loads
// the tab.
import QtQuick
import QtQuick.Layouts
import Tarnel.Mobile

Item {
    id: root

    required property MeshHomePageState homeState

    readonly property bool wide: width > 600
    readonly property var destinations: [
        { label: "VPN", icon: "vpn_lock", objectName: "tabVpn" },
        { label: L.t("Cuentas"), icon: "people", objectName: "tabAccounts" },
        { label: L.t("Ajustes"), icon: "settings", objectName: "tabSettings" }
    ]
    readonly property var tabFiles: ["../vpn/VpnTab.qml", "../accounts/AccountsTab.qml", "../settings/SettingsTab.qml"]
    readonly property int shownTab: homeState.shownTab
    // Where the keyboard starts on this screen: the tab, not the title bar (FocusKeeper).
    readonly property Item focusArea: tabLoader.item

    function loadTab() {
        tabLoader.setSource(Qt.resolvedUrl(tabFiles[shownTab]), { homeState: homeState });
    }
    onShownTabChanged: loadTab()
    Component.onCompleted: loadTab()

    TitleBar {
        id: titleBar
        objectName: "titleBar"
        z: 1  // over tab content scrolled beneath it
        homeState: root.homeState
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
    }

    // Only one of the two exists at a time, so each tab has one item.
    Loader {
        id: rail
        active: root.wide
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        width: active && item ? item.implicitWidth : 0
        sourceComponent: NavRail {
            objectName: "navRail"
            destinations: root.destinations
            currentIndex: root.shownTab
            onSelected: (index) => root.homeState.tabIndex = index
        }
    }
    Divider {
        id: railDivider
        objectName: "navRailDivider"
        visible: root.wide
        vertical: true
        thickness: 1
        width: visible ? 1 : 0
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        anchors.left: rail.right
    }

    Item {
        id: contentArea
        anchors.top: titleBar.bottom
        anchors.left: railDivider.right
        anchors.right: parent.right
        anchors.bottom: root.wide ? parent.bottom : bottomBar.top

        Loader {
            id: tabLoader
            objectName: "tabContent"
            width: Math.min(760, parent.width)
            height: parent.height
            anchors.horizontalCenter: parent.horizontalCenter
            focus: true
        }
    }

    Loader {
        id: bottomBar
        active: !root.wide
        height: active ? 64 : 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        sourceComponent: BottomNavBar {
            objectName: "bottomNavBar"
            destinations: root.destinations
            currentIndex: root.shownTab
            onSelected: (index) => root.homeState.tabIndex = index
        }
    }
}
