// The shell's choice of screen and the account gate's buttons.
#include "controller/home_controller.h"

namespace tarnel {

// The order of the tests decides: loading hides everything, and a missing account or one being
// added comes before consent, so the consent gate needs an account.
MeshHomePageState::HomeScreen MeshHomePageState::homeScreen() const {
  if (loading_) return Loading;
  if (!account_ || addingAccount_) return AccountGate;
  // While consentLoading_ is set the answer is still unknown, so the tabs show instead of the
  // gate.
  if (!consentLoading_ && !consentAccepted_ && !consentDeferred_) return ConsentGate;
  return Tabs;
}

// Gives something other than Loading only during an account check that has found stored sessions;
// consentLoading_ is not consulted here.
MeshHomePageState::HomeScreen MeshHomePageState::screenAhead() const {
  if (!loading_ || !checkingAccounts_ || !storedSessionsFound_) return Loading;
  return !consentAccepted_ && !consentDeferred_ ? ConsentGate : Tabs;
}

// An index outside 0 to 2 falls back to the first tab: 3 and -1 both give 0.
int MeshHomePageState::shownTab() const { return tabIndex_ >= 0 && tabIndex_ <= 2 ? tabIndex_ : 0; }

void MeshHomePageState::gateContinueWithEmail() {
  if (accountBusy_) return;
  emailMode_ = true;
  accountError_.clear();
  rebuild();
}

void MeshHomePageState::gateCancel() {
  if (accountBusy_) return;
  addingAccount_ = false;
  accountError_.clear();
  rebuild();
}

void MeshHomePageState::gateBack() {
  if (accountBusy_) return;
  emailMode_ = false;
  otpSent_ = false;
  accountError_.clear();
  rebuild();
}

void MeshHomePageState::gateSendCode() {
  if (!accountBusy_) requestOTP();
}

void MeshHomePageState::gateSignIn() {
  if (!accountBusy_) verifyOTP();
}

void MeshHomePageState::gateRetry() {
  if (offline_ && !checkingAccounts_) retryAccountCheck();
}

void MeshHomePageState::gateSignInAnother() {
  if (!offline_) return;
  ++accountChecks_;  // a check still running is left behind
  // Cleared by hand because gateRetry() does nothing while this is set.
  checkingAccounts_ = false;
  leaveOffline();
  emailMode_ = true;
  otpSent_ = false;
  accountError_.clear();
  rebuild();
}

}  // namespace tarnel
