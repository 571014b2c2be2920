// The consent gate: the data declaration filling the window for a signed-in user who has
// neither accepted nor put it off.
import QtQuick
import Tarnel.Mobile

DataConsentScreen {
    objectName: "consentGate"

    required property MeshHomePageState homeState

    accepted: false
    onAccept: homeState.acceptConsentNow()
    onLeave: homeState.deferConsent()
    onPrivacyPolicy: homeState.openPrivacyPolicyNow()
}
