// The home controller's fields as the shell's UI tests and screen shots set them, on the real
// root of the interface (support/home_window.h).
#pragma once

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

#include "support/home_window.h"
#include "support/qml_items.h"
#include "controller/home_controller.h"
#include "l10n/l10n.h"
#include "ui/l10n_qml.h"
#include "ui/theme.h"

namespace tarnel {

struct TestPeer {
  static void signIn(MeshHomePageState& s, AccountProfile profile) {
    s.account_ = profile;
    s.accounts_ = {profile};
  }
  static void signOut(MeshHomePageState& s) { s.account_.reset(); }
  static void setLoading(MeshHomePageState& s, bool v) { s.loading_ = v; }
  static void setAccountBusy(MeshHomePageState& s, bool v) { s.accountBusy_ = v; }
  static void setBusy(MeshHomePageState& s, bool v) { s.busy_ = v; }
  static void setTunnelReady(MeshHomePageState& s, bool v) { s.tunnelReady_ = v; }
  static void setConsent(MeshHomePageState& s, bool loading, bool accepted, bool deferred) {
    s.consentLoading_ = loading;
    s.consentAccepted_ = accepted;
    s.consentDeferred_ = deferred;
  }
  static void setTab(MeshHomePageState& s, int index) { s.tabIndex_ = index; }
  static void setGate(MeshHomePageState& s, bool adding, bool emailMode, bool otpSent) {
    s.addingAccount_ = adding;
    s.emailMode_ = emailMode;
    s.otpSent_ = otpSent;
  }
  static void setAccountError(MeshHomePageState& s, QString text) { s.accountError_ = text; }
  static void setOffline(MeshHomePageState& s, bool offline, bool checking) {
    s.offline_ = offline;
    s.checkingAccounts_ = checking;
  }
  static void setAccounts(MeshHomePageState& s, QList<AccountProfile> accounts, int active) {
    s.accounts_ = accounts;
    s.account_ = accounts.value(active);
  }
  static void setDevices(MeshHomePageState& s, QList<MeshDevice> devices, QString meshIP) {
    s.devices_ = std::move(devices);
    s.meshIP_ = std::move(meshIP);
  }
  static void openReviewPage(MeshHomePageState& s, bool accepted) {
    s.consentPageOpen_ = true;
    s.consentPageAccepted_ = accepted;
  }
};

}  // namespace tarnel
