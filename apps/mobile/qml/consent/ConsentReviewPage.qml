// The review page of the data declaration, opened over the home screen; "Cerrar", "Ahora no"
// or Escape go back.
import QtQuick
import Tarnel.Mobile

DataConsentScreen {
    required property MeshHomePageState homeState

    focus: true
    accepted: homeState.consentPageAccepted
    onAccept: homeState.consentPageAccept()
    onLeave: homeState.consentPageLeave()
    onPrivacyPolicy: homeState.openPrivacyPolicyNow()
}
