// The home screen: one controller, and from its fields the screen to show (loading, account
// gate, consent gate or the tabs), the transient messages at the bottom, the controller's
// dialogs and the declaration's review page over everything.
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
    }

    Component.onCompleted: controller.attach()
    Component.onDestruction: controller.detach()

    Loader {
        id: screen
        objectName: "homeScreen"
        anchors.fill: parent
        focus: !reviewPage.active
        // Built again when the language changes, so that every text is looked up anew.
        readonly property int lang: L.lang
        onLangChanged: { active = false; active = true; }
        sourceComponent: [loading, accountGate, consentGate, tabs][controller.homeScreen]
    }

    Component {
        id: loading
        LoadingScreen {}
    }
    Component {
        id: accountGate
        AccountGate { homeState: controller }
    }
    Component {
        id: consentGate
        DataConsentScreen {
            objectName: "consentGate"
            accepted: false
            onAccept: controller.acceptConsentNow()
            onLeave: controller.deferConsent()
            onPrivacyPolicy: controller.openPrivacyPolicyNow()
        }
    }
    Component {
        id: tabs
        HomeTabs { homeState: controller }
    }

    // The review page, opened over the home screen; "Cerrar", "Ahora no" or Escape go back.
    Loader {
        id: reviewPage
        objectName: "consentReviewPage"
        anchors.fill: parent
        active: controller.consentPageOpen
        focus: active
        sourceComponent: DataConsentScreen {
            focus: true
            accepted: controller.consentPageAccepted
            onAccept: controller.consentPageAccept()
            onLeave: controller.consentPageLeave()
            onPrivacyPolicy: controller.openPrivacyPolicyNow()
        }
    }

    HomeDialogs {
        dialogs: controller.dialogs
    }

    MessageBar {
        objectName: "toast"
        shown: controller.toast.visible
        text: controller.toast.message
        width: Math.min(parent.width - 32, 560)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        // Above the bottom bar when there is one.
        anchors.bottomMargin: 16 + (controller.homeScreen === MeshHomePageState.Tabs && page.width <= 600 ? 64 : 0)
    }
}
