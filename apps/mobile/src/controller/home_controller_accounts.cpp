// The accounts concern of the home controller: the stored sessions, the start-up check,
// sign-in by one-time code, switching, sign-out and deletion, and the synced preferences.
#include <QTimer>
#include <algorithm>
#include <utility>

#include "accounts/account_switch.h"
#include "core/errors.h"
#include "controller/home_controller.h"
#include "devices/device_views.h"
#include "l10n/l10n.h"
#include "accounts/preferences_store.h"
#include "accounts/secure_storage.h"
#include "accounts/session_store.h"
#include "accounts/sessions_lock.h"

namespace tarnel {

namespace {

QString text(const Json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// The stored active-account e-mail; nothing when absent or unreadable.
std::optional<QString> storedActiveAccountEmail() {
  const auto store = PreferencesStore::open();
  const QString key = QLatin1String(kActiveAccountEmailKey);
  if (store->status() != QSettings::NoError || !store->contains(key)) return std::nullopt;
  return store->value(key).toString();
}

void removeStoredActiveAccountEmail() {
  const auto store = PreferencesStore::open();
  store->remove(QLatin1String(kActiveAccountEmailKey));
  store->sync();
}

// The service's word that a session is over (as opposed to not being reachable).
bool refusesSession(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const AccountApiException& e) {
    return e.statusCode() == 401 || e.statusCode() == 403;
  } catch (...) {
    return false;
  }
}

// Replaces the first profile with the same id in place, or appends.
void putAccount(QList<AccountProfile>& accounts, const AccountProfile& profile) {
  for (AccountProfile& entry : accounts) {
    if (entry.id == profile.id) {
      entry = profile;
      return;
    }
  }
  accounts.append(profile);
}

}  // namespace

// ---- Session store ------------------------------------------------------------------------------

SecureStorage& MeshHomePageState::secureStorage() {
  if (!messenger_) {
    secureStorage_.reset();
    throw MissingPluginException(QString(), QLatin1String(kSecureStorageChannel));
  }
  if (!secureStorage_ || &secureStorage_->messenger() != messenger_)
    secureStorage_ = std::make_shared<SecureStorage>(*messenger_);
  return *secureStorage_;
}

QCoro::Task<Json> MeshHomePageState::readSessions() {
  const QString stored = co_await secureStorage().read(QLatin1String(kSessionStorageKey));
  co_return detail::decodeSessions(stored);
}

QCoro::Task<> MeshHomePageState::writeSessions(Json sessions) {
  co_await secureStorage().write(QLatin1String(kSessionStorageKey),
                                 detail::encodeSessions(sessions));
}

QCoro::Task<Json> MeshHomePageState::updateSessions(std::function<void(Json&)> change,
                                                   bool deleteWhenEmpty) {
  const std::unique_ptr<QLockFile> lock = co_await SessionsLock::acquire();
  const Json stored = co_await readSessions();
  Json sessions = stored;
  change(sessions);
  if (deleteWhenEmpty && sessions.empty()) {
    co_await secureStorage().remove(QLatin1String(kSessionStorageKey));
  } else if (sessions != stored) {
    co_await writeSessions(sessions);
  }
  co_return sessions;
}

QCoro::Task<> MeshHomePageState::saveActiveAccountToPrefs(QString email) {
  try {
    const auto store = PreferencesStore::open();
    store->setValue(QLatin1String(kActiveAccountEmailKey), email);
    store->sync();
  } catch (...) {
    // The choice of the active account is a convenience; losing it loses nothing else.
  }
  co_return;
}

// ---- Start-up check -----------------------------------------------------------------------------

QCoro::Task<> MeshHomePageState::initializeAccount(bool accountStarts) {
  // A check that the user left behind for the sign-in form changes nothing when it ends.
  const int check = ++accountChecks_;
  checkingAccounts_ = true;
  storedSessionsFound_ = false;
  earlyNodes_.reset();
  if (mounted_) rebuild();
  bool sessionsStored = false;
  QString madeActive;  // the token this check made active, once it has
  try {
    const Json sessions = co_await readSessions();
    sessionsStored = !sessions.empty();
    if (sessionsStored && check == accountChecks_) {
      storedSessionsFound_ = true;
      if (mounted_) rebuild();
    }
    const std::optional<QString> storedEmail = storedActiveAccountEmail();

    QList<AccountProfile> accounts;
    std::vector<detail::CheckedSession> outcome;
    std::optional<std::pair<AccountProfile, QString>> chosen;
    for (const auto& [key, value] : sessions.items()) {
      const QString token = text(value);
      detail::CheckedSession checked{key, token.toStdString(), std::nullopt};
      // A token that cannot be sent is as dead as one the service refuses.
      if (!AccountApiClient::canSendToken(token)) {
        outcome.push_back(std::move(checked));
        continue;
      }
      AccountProfile profile;
      bool dead = false;
      try {
        profile = co_await accountApi().me(token);
      } catch (const AccountApiException& e) {
        if (e.statusCode() != 401 && e.statusCode() != 403) throw;
        dead = true;
      }
      if (!dead) checked.accountId = profile.id.toStdString();
      outcome.push_back(std::move(checked));
      if (dead) continue;
      // Two stored tokens of one account (an old single-token value beside a later sign-in)
      // give one entry, in the first one's place.
      putAccount(accounts, profile);
      if (!chosen || chosen->first.id == profile.id ||
          (storedEmail && profile.email == *storedEmail)) {
        chosen.emplace(profile, token);
      }
    }

    if (check != accountChecks_) co_return;
    // The chosen account's preferences (and, when the account starts, its device list) are
    // asked for while the outcome is stored, rather than one after the other.
    std::optional<QCoro::Task<SyncedPreferences>> asked;
    const QString askedWith = chosen ? chosen->second : QString();
    if (chosen) {
      asked = accountApi().preferences(askedWith);
      if (accountStarts) earlyNodes_ = EarlyNodes{askedWith, accountApi().nodes(askedWith)};
    }
    // Only what this check found is changed, on the map as stored now: sessions another
    // instance added or replaced meanwhile stay as they are. A check that found nothing has
    // nothing to change.
    Json stored = Json::object();
    if (!outcome.empty()) {
      std::function<void(Json&)> apply = [&outcome](Json& now) { detail::applyCheck(now, outcome); };
      stored = co_await updateSessions(std::move(apply));
    }
    if (check != accountChecks_) co_return;  // left behind while it stored the outcome
    accounts_ = std::move(accounts);
    leaveOffline();

    if (!chosen) {
      sessionToken_.clear();
      account_.reset();
    } else {
      // The stored token of the chosen account is the one kept (of two, the one under its id).
      const auto kept = stored.find(chosen->first.id.toStdString());
      if (kept != stored.end() && kept->is_string()) chosen->second = text(*kept);
      sessionToken_ = chosen->second;
      account_ = chosen->first;
      madeActive = chosen->second;
      if (chosen->second != askedWith) asked = accountApi().preferences(chosen->second);
      const SyncedPreferences preferences = co_await std::move(*asked);
      // At start the field holds the default; after a sign-out it holds the account's that left.
      if (!supplanted(madeActive)) applySyncedPreferences(preferences, /*replacesAnother=*/true);
    }
  } catch (...) {
    if (check != accountChecks_) co_return;
    const std::exception_ptr error = std::current_exception();
    earlyNodes_.reset();
    if (!supplanted(madeActive)) {
      account_.reset();
      accountError_ = humanError(error);
      if (sessionsStored && !refusesSession(error)) enterOffline();
    }
  }
  checkingAccounts_ = false;
  if (mounted_) {
    loading_ = false;
    rebuild();
  }
}

QCoro::Task<> MeshHomePageState::retryAccountCheck() {
  if (checkingAccounts_ || !mounted_) co_return;
  offlineRetryTimer_.stop();
  const int check = accountChecks_ + 1;
  co_await initializeAccount(/*accountStarts=*/true);
  if (mounted_ && account_ && check == accountChecks_) startActiveAccount();
}

void MeshHomePageState::enterOffline() {
  offline_ = true;
  emailMode_ = false;  // the state stands in for the sign-in form
  otpSent_ = false;
  // 2, 4, 8 ... seconds, then the longest wait for every later retry.
  const auto delay = std::min(timings_.offlineRetryLongest,
                              timings_.offlineRetryFirst * (1 << std::min(offlineRetries_, 20)));
  ++offlineRetries_;
  if (mounted_) offlineRetryTimer_.start(delay);
}

void MeshHomePageState::leaveOffline() {
  offline_ = false;
  offlineRetries_ = 0;
  offlineRetryTimer_.stop();
}

// ---- Sign-in ------------------------------------------------------------------------------------

// One step of the gate: an empty field is its own error; otherwise the gate is busy while the
// step runs, and a failure of the step is the gate's error.
QCoro::Task<> MeshHomePageState::runGateStep(QString field, QString missing,
                                             std::function<QCoro::Task<>()> step) {
  if (field.isEmpty()) {
    accountError_ = missing;
    rebuild();
    co_return;
  }
  accountBusy_ = true;
  accountError_.clear();
  rebuild();
  try {
    co_await step();
  } catch (...) {
    if (mounted_) {
      accountError_ = humanError(std::current_exception());
      rebuild();
    }
  }
  if (mounted_) {
    accountBusy_ = false;
    rebuild();
  }
}

QCoro::Task<> MeshHomePageState::requestOTP() {
  const QString email = emailController_->text().trimmed();
  std::function<QCoro::Task<>()> step = [this, email]() -> QCoro::Task<> {
    co_await accountApi().requestOTP(email);
    if (mounted_) {
      otpSent_ = true;
      rebuild();
    }
  };
  co_await runGateStep(email, L::t(QStringLiteral("Email is required")), std::move(step));
}

QCoro::Task<> MeshHomePageState::verifyOTP() {
  const QString email = emailController_->text().trimmed();
  const QString code = otpController_->text().trimmed();
  std::function<QCoro::Task<>()> step = [this, email, code]() -> QCoro::Task<> {
    AccountSessionBundle bundle =
        co_await accountApi().verifyOTP(email, code, displayNameController_->text().trimmed());
    co_await acceptAccountSession(std::move(bundle));
  };
  co_await runGateStep(code, L::t(QStringLiteral("Code is required")), std::move(step));
}

QCoro::Task<> MeshHomePageState::acceptAccountSession(AccountSessionBundle bundle) {
  if (bundle.token.isEmpty() || bundle.account.id.isEmpty() ||
      !AccountApiClient::canSendToken(bundle.token))
    throw FormatException(L::t(QStringLiteral("El servidor devolvió una sesión inválida")));
  // The first sign-in keeps the SSH user the field holds; one beside another account does not
  // inherit that account's, nor one after the last listed account signed out or was deleted
  // (the field still holds the SSH user of the account that left).
  const bool replacesAnother = account_.has_value() || !accounts_.isEmpty();

  std::function<void(Json&)> add = [id = bundle.account.id.toStdString(),
                                    token = bundle.token.toStdString()](Json& sessions) {
    sessions[id] = token;
  };
  co_await updateSessions(std::move(add));

  sendPendingSave();  // the save takes the leaving account's token and values at once
  // Another account's device list is not this one's, even until the refresh below has loaded.
  if (!account_ || account_->id != bundle.account.id) devices_.clear();
  sessionToken_ = bundle.token;
  account_ = bundle.account;
  putAccount(accounts_, bundle.account);
  co_await saveActiveAccountToPrefs(bundle.account.email);
  applySyncedPreferences(bundle.preferences, replacesAnother);
  addingAccount_ = false;
  emailMode_ = false;
  otpSent_ = false;
  if (mounted_) rebuild();

  refresh();
  vpnStatus();
  if (autoConnect_) scheduleAutoConnect();
}

// ---- Switch -------------------------------------------------------------------------------------

QCoro::Task<> MeshHomePageState::switchAccount(AccountProfile profile) {
  if ((account_ && profile.id == account_->id) || accountBusy_ || busy_) co_return;
  const bool wasConnected = vpnConnected_;
  accountBusy_ = true;
  switchingNetwork_ = wasConnected;
  if (wasConnected) statusText_ = L::t(QStringLiteral("Cambiando de red..."));
  rebuild();

  try {
    const AccountApiClient api = accountApi();
    const AccountSwitcher switcher([this] { return readSessions(); },
                                   [api](QString token) {
                                     return api.createEnrollmentKey(std::move(token));
                                   });
    AccountSwitchPlan plan = co_await switcher.prepare(std::move(profile));
    // The SSH user belongs to the account: read before anything changes, so that a failure
    // leaves the active account as it was.
    const SyncedPreferences preferences = co_await api.preferences(plan.token);
    if (!mounted_) co_return;
    sendPendingSave();  // the save takes the leaving account's token and values at once
    account_ = plan.account;
    sessionToken_ = plan.token;
    authKeyController_->setText(plan.authKey);
    adoptSshUserOf(preferences);
    co_await saveActiveAccountToPrefs(plan.account.email);
    if (!mounted_) co_return;
    devices_.clear();
    rebuild();
    co_await refresh();
    if (wasConnected) co_await connectVPN();
  } catch (...) {
    if (!mounted_) co_return;
    const QString message = humanError(std::current_exception());
    statusText_ = message;
    rebuild();
    showToast(message);
  }
  if (mounted_) {
    accountBusy_ = false;
    switchingNetwork_ = false;
    rebuild();
  }
}

// ---- Sign-out and deletion ----------------------------------------------------------------------

QCoro::Task<> MeshHomePageState::forgetActiveSession(std::optional<QString> accountId,
                                                     bool clearBusy) {
  std::function<void(Json&)> remove = [accountId](Json& sessions) {
    if (accountId) sessions.erase(accountId->toStdString());
  };
  const Json sessions = co_await updateSessions(std::move(remove), /*deleteWhenEmpty=*/true);
  devices_.clear();  // the account's that left
  if (sessions.empty()) {
    removeStoredActiveAccountEmail();
    if (mounted_) {
      account_.reset();
      sessionToken_.clear();
      if (clearBusy) accountBusy_ = false;
      rebuild();
    }
  } else {
    removeStoredActiveAccountEmail();
    co_await initializeAccount();
    if (mounted_) {
      accountBusy_ = false;
      rebuild();
      if (account_) refresh();  // the device list of the account that took its place
    }
  }
}

QCoro::Task<> MeshHomePageState::signOutAccount() {
  const QString token = sessionToken_;
  const std::optional<QString> accountId =
      account_ ? std::optional<QString>(account_->id) : std::nullopt;
  accountBusy_ = true;
  rebuild();
  co_await sendPendingSave();  // while the token still opens the account

  if (!token.isEmpty()) {
    try {
      co_await accountApi().logout(token);
    } catch (...) {
      // Signing out works offline: the session is forgotten here either way.
    }
  }
  try {
    co_await forgetActiveSession(accountId, true);
  } catch (...) {
    if (mounted_) {
      accountBusy_ = false;
      rebuild();
    }
  }
}

QCoro::Task<bool> MeshHomePageState::confirmDeletionOf(QString email) {
  QString text = L::t(QStringLiteral("Se borrarán tu cuenta, identidades, sesiones y "
                                     "preferencias. Esta acción no se puede deshacer."));
  if (!email.isEmpty()) text += QStringLiteral("\n\n") + email;
  // Named, not built inside the co_await (GCC 12 destroys such a temporary twice).
  Confirmation request{L::t(QStringLiteral("Eliminar cuenta")), text,
                       L::t(QStringLiteral("Cancelar")), L::t(QStringLiteral("Eliminar")), true};
  const DialogAnswer answer = co_await dialogs().confirm(std::move(request));
  co_return answer == DialogAnswer::yes;
}

QCoro::Task<> MeshHomePageState::confirmDeleteAccount() {
  // Named, not built inside the co_await (GCC 12 destroys such a temporary twice).
  QString email = account_ ? account_->email : QString();
  const bool confirmed = co_await confirmDeletionOf(std::move(email));
  if (!confirmed || sessionToken_.isEmpty()) co_return;

  const std::optional<QString> accountId =
      account_ ? std::optional<QString>(account_->id) : std::nullopt;
  const QString token = sessionToken_;
  accountBusy_ = true;
  rebuild();
  co_await sendPendingSave();  // kept with the account should the service refuse the deletion
  try {
    co_await accountApi().deleteAccount(token);
    co_await forgetActiveSession(accountId, false);
  } catch (...) {
    if (mounted_) showToast(humanError(std::current_exception()));
  }
  if (mounted_) {
    accountBusy_ = false;
    rebuild();
  }
}

// ---- Another listed account's sign-out and deletion ---------------------------------------------

QCoro::Task<QString> MeshHomePageState::storedTokenOf(QString accountId) {
  const Json sessions = co_await readSessions();
  const auto found = sessions.find(accountId.toStdString());
  co_return found == sessions.end() ? QString() : text(*found);
}

QCoro::Task<> MeshHomePageState::forgetOtherSession(QString accountId) {
  std::function<void(Json&)> remove = [id = accountId.toStdString()](Json& sessions) {
    sessions.erase(id);
  };
  co_await updateSessions(std::move(remove));
  if (!mounted_) co_return;
  accounts_.removeIf([&](const AccountProfile& entry) { return entry.id == accountId; });
  rebuild();
}

QCoro::Task<> MeshHomePageState::onOtherAccount(
    QString accountId, std::function<QCoro::Task<>(QString token)> operation) {
  if (accountBusy_) co_return;
  accountBusy_ = true;
  rebuild();
  try {
    const QString token = co_await storedTokenOf(accountId);
    co_await operation(token);
    co_await forgetOtherSession(accountId);
  } catch (...) {
    // The session is still stored: say so rather than seem to have done it.
    if (mounted_) showToast(humanError(std::current_exception()));
  }
  if (mounted_) {
    accountBusy_ = false;
    rebuild();
  }
}

QCoro::Task<> MeshHomePageState::signOutOtherAccount(AccountProfile profile) {
  std::function<QCoro::Task<>(QString)> logout = [this](QString token) -> QCoro::Task<> {
    if (token.isEmpty()) co_return;
    try {
      co_await accountApi().logout(std::move(token));
    } catch (...) {
      // As for the active account, signing out works offline.
    }
  };
  co_await onOtherAccount(profile.id, std::move(logout));
}

QCoro::Task<> MeshHomePageState::confirmDeleteOtherAccount(AccountProfile profile) {
  if (accountBusy_) co_return;
  const bool confirmed = co_await confirmDeletionOf(profile.email);
  if (!confirmed || !mounted_) co_return;
  std::function<QCoro::Task<>(QString)> remove = [this](QString token) -> QCoro::Task<> {
    if (token.isEmpty()) {
      throw FormatException(
          L::t(QStringLiteral("Esta cuenta no tiene una sesión guardada. Inicia sesión de nuevo.")));
    }
    co_await accountApi().deleteAccount(std::move(token));
  };
  co_await onOtherAccount(profile.id, std::move(remove));
}

// ---- Synced preferences -------------------------------------------------------------------------

void MeshHomePageState::applySyncedPreferences(const SyncedPreferences& preferences,
                                               bool replacesAnother) {
  applyingPreferences_ = true;
  if (replacesAnother) {
    adoptSshUserOf(preferences);
  } else if (!preferences.defaultSshUser.isEmpty()) {
    sshUserController_->setText(preferences.defaultSshUser);
  }
  autoConnect_ = preferences.autoConnect;
  if (preferences.locale == QLatin1String("ca")) {
    L::setLang(AppLang::ca);
  } else if (preferences.locale == QLatin1String("en")) {
    L::setLang(AppLang::en);
  } else if (preferences.locale == QLatin1String("es")) {
    L::setLang(AppLang::es);
  }
  applyingPreferences_ = false;
}

void MeshHomePageState::adoptSshUserOf(const SyncedPreferences& preferences) {
  const bool applying = std::exchange(applyingPreferences_, true);
  sshUserController_->setText(preferences.defaultSshUser.isEmpty()
                                  ? QString::fromLatin1(device_views::kDefaultSshUser)
                                  : preferences.defaultSshUser);
  applyingPreferences_ = applying;
}

QCoro::Task<> MeshHomePageState::sendPendingSave() {
  const bool pending = prefsSaveTimer_ && prefsSaveTimer_->isActive();
  prefsSaveTimer_.reset();
  if (pending) co_await saveSyncedPreferences();
}

void MeshHomePageState::scheduleSavePreferences() {
  if (applyingPreferences_ || !account_ || sessionToken_.isEmpty()) return;
  prefsSaveTimer_ = std::make_unique<QTimer>();
  prefsSaveTimer_->setSingleShot(true);
  prefsSaveTimer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(prefsSaveTimer_.get(), &QTimer::timeout, this,
                   [this] { saveSyncedPreferences(); });
  prefsSaveTimer_->start(timings_.prefsDebounce);
}

QCoro::Task<> MeshHomePageState::saveSyncedPreferences() {
  if (sessionToken_.isEmpty()) co_return;
  const SyncedPreferences preferences{L::code(L::lang()), QString(),
                                      sshUserController_->text().trimmed(), autoConnect_};
  try {
    co_await accountApi().savePreferences(sessionToken_, preferences);
  } catch (...) {
    if (mounted_) showToast(humanError(std::current_exception()));
  }
}

void MeshHomePageState::setLocale(QString code) {
  if (code == QLatin1String("ca")) {
    L::setLang(AppLang::ca);
  } else if (code == QLatin1String("en")) {
    L::setLang(AppLang::en);
  } else {
    L::setLang(AppLang::es);
  }
  rebuild();
  scheduleSavePreferences();
}

}  // namespace tarnel
