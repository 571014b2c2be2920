// Placeholders for operations whose concern has not landed yet, so that start-up runs
// honestly meanwhile: no stored consent, no stored sessions, no native VPN side, no devices.
// They are weak symbols: a concern's real definition replaces them at link time. Each
// concern deletes its block here when it implements it.
#include "errors.h"
#include "home_controller.h"
#include "l10n.h"
#include "mesh_device.h"

#define TARNEL_STUB [[gnu::weak]]

namespace tarnel {

// ---- Accounts, sessions, synced preferences (home_controller_accounts.cpp) --------------------
TARNEL_STUB QCoro::Task<Json> MeshHomePageState::readSessions() { co_return Json::object(); }
TARNEL_STUB QCoro::Task<> MeshHomePageState::writeSessions(Json) { co_return; }
TARNEL_STUB QCoro::Task<> MeshHomePageState::saveActiveAccountToPrefs(QString) { co_return; }
TARNEL_STUB QCoro::Task<> MeshHomePageState::initializeAccount() {
  loading_ = false;
  rebuild();
  co_return;
}
TARNEL_STUB QCoro::Task<> MeshHomePageState::requestOTP() { co_return; }
TARNEL_STUB QCoro::Task<> MeshHomePageState::verifyOTP() { co_return; }
TARNEL_STUB QCoro::Task<> MeshHomePageState::acceptAccountSession(AccountSessionBundle) {
  co_return;
}
TARNEL_STUB QCoro::Task<> MeshHomePageState::switchAccount(AccountProfile) { co_return; }
TARNEL_STUB QCoro::Task<> MeshHomePageState::signOutAccount() { co_return; }
TARNEL_STUB QCoro::Task<> MeshHomePageState::confirmDeleteAccount() { co_return; }
TARNEL_STUB void MeshHomePageState::applySyncedPreferences(const SyncedPreferences&) {}
TARNEL_STUB void MeshHomePageState::scheduleSavePreferences() {}
TARNEL_STUB QCoro::Task<> MeshHomePageState::saveSyncedPreferences() { co_return; }
TARNEL_STUB void MeshHomePageState::setLocale(QString) {}

}  // namespace tarnel
