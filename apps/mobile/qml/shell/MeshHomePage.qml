// The home screen: one controller, and from its fields the screen to show (loading, account
// gate, consent gate or the tabs), the transient messages at the bottom, the controller's
// dialogs and the declaration's review page over everything. The keyboard focus follows what
// is shown (FocusKeeper).
import QtQuick
import Tarnel.Mobile

FocusScope {
    id: page
    objectName: "meshHomePage"

    property alias homeState: controller

    MeshHomePageState {
        id: controller
        // A language set in C++ is taken up here; the screens are then built again.
        onChanged: L.sync()
        // The device list is kept current only while the window can be seen.
        windowShown: page.Window.visibility !== Window.Hidden && page.Window.visibility !== Window.Minimized
    }

    Component.onCompleted: controller.attach()
    Component.onDestruction: controller.detach()

    // Each screen is its own file, loaded when shown: start-up compiles only the loading screen.
    Loader {
        id: screen
        objectName: "homeScreen"
        anchors.fill: parent
        focus: !reviewPage.active
        // Under the review page nothing is reached by the keyboard or the mouse.
        enabled: !reviewPage.active
        // Covered by the (opaque) review page: nothing of it is drawn or animated.
        visible: reviewPage.status !== Loader.Ready

        readonly property string file: ["LoadingScreen.qml", "../gate/AccountGate.qml", "../consent/ConsentGate.qml",
                                        "HomeTabs.qml"][controller.homeScreen]
        // Built again when the language changes, so that every text is looked up anew.
        readonly property int lang: L.lang

        function build() {
            setSource(file, file === "LoadingScreen.qml" ? {} : { homeState: controller });
        }
        onFileChanged: build()
        onLangChanged: { setSource(""); build(); }
        Component.onCompleted: build()
    }

    // While stored sessions are checked over the network, the tabs that will follow are
    // compiled in the background, so that showing them only builds them.
    ComponentPreloader {
        active: controller.screenAhead === MeshHomePageState.Tabs
        sources: ["HomeTabs.qml", "../vpn/VpnTab.qml"]
    }

    Loader {
        id: reviewPage
        objectName: "consentReviewPage"
        anchors.fill: parent
        active: controller.consentPageOpen
        focus: active
        onActiveChanged: if (active) setSource("../consent/ConsentReviewPage.qml", { homeState: controller })
    }

    FocusKeeper {
        content: screen
        page: reviewPage
        preferred: screen.item && screen.item.focusArea !== undefined ? screen.item.focusArea : null
    }

    HomeDialogs {
        dialogs: controller.dialogs
    }

    MessageBar {
        readonly property bool tabs: controller.homeScreen === MeshHomePageState.Tabs
        objectName: "toast"
        shown: controller.toast.visible
        text: controller.toast.message
        // Clear of the title bar and of the bottom bar when there is one.
        topInset: tabs ? 56 : 0
        bottomInset: tabs && page.width <= 600 ? 64 : 0
    }
}
