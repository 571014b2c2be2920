// The accounts concern of the home controller: the stored sessions, the start-up check,
// sign-in by one-time code, switching, sign-out and deletion, and the synced preferences.
#include <QTimer>
#include <utility>

#include "accounts/account_switch.h"
#include "core/errors.h"
#include "controller/home_controller.h"
#include "l10n/l10n.h"
#include "accounts/preferences_store.h"
#include "accounts/secure_storage.h"
#include "accounts/session_store.h"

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

QCoro::Task<> MeshHomePageState::initializeAccount() {
  try {
    const Json sessions = co_await readSessions();
    const std::optional<QString> storedEmail = storedActiveAccountEmail();

    accounts_.clear();
    Json confirmed = Json::object();
    std::optional<std::pair<AccountProfile, QString>> chosen;
    for (const auto& [key, value] : sessions.items()) {
      const QString token = text(value);
      AccountProfile profile;
      bool dead = false;
      try {
        profile = co_await accountApi().me(token);
      } catch (const AccountApiException& e) {
        if (e.statusCode() != 401 && e.statusCode() != 403) throw;
        dead = true;
      }
      if (dead) continue;
      // Two stored tokens of one account (an old single-token value beside a later sign-in)
      // give one entry, in the first one's place.
      putAccount(accounts_, profile);
      confirmed[profile.id.toStdString()] = token.toStdString();
      if (!chosen || chosen->first.id == profile.id ||
          (storedEmail && profile.email == *storedEmail)) {
        chosen.emplace(profile, token);
      }
    }

    co_await writeSessions(confirmed);

    if (!chosen) {
      sessionToken_.clear();
      account_.reset();
    } else {
      sessionToken_ = chosen->second;
      account_ = chosen->first;
      const SyncedPreferences preferences = co_await accountApi().preferences(chosen->second);
      applySyncedPreferences(preferences);
    }
  } catch (...) {
    account_.reset();
    accountError_ = humanError(std::current_exception());
  }
  if (mounted_) {
    loading_ = false;
    rebuild();
  }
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
  if (bundle.token.isEmpty() || bundle.account.id.isEmpty())
    throw FormatException(L::t(QStringLiteral("El servidor devolvió una sesión inválida")));

  Json sessions = co_await readSessions();
  sessions[bundle.account.id.toStdString()] = bundle.token.toStdString();
  co_await writeSessions(std::move(sessions));

  sessionToken_ = bundle.token;
  account_ = bundle.account;
  putAccount(accounts_, bundle.account);
  co_await saveActiveAccountToPrefs(bundle.account.email);
  applySyncedPreferences(bundle.preferences);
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
    if (!mounted_) co_return;
    account_ = plan.account;
    sessionToken_ = plan.token;
    authKeyController_->setText(plan.authKey);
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
  Json sessions = co_await readSessions();
  if (accountId) sessions.erase(accountId->toStdString());
  if (sessions.empty()) {
    co_await secureStorage().remove(QLatin1String(kSessionStorageKey));
    removeStoredActiveAccountEmail();
    if (mounted_) {
      account_.reset();
      sessionToken_.clear();
      if (clearBusy) accountBusy_ = false;
      rebuild();
    }
  } else {
    co_await writeSessions(std::move(sessions));
    removeStoredActiveAccountEmail();
    co_await initializeAccount();
    if (mounted_) {
      accountBusy_ = false;
      rebuild();
    }
  }
}

QCoro::Task<> MeshHomePageState::signOutAccount() {
  const QString token = sessionToken_;
  const std::optional<QString> accountId =
      account_ ? std::optional<QString>(account_->id) : std::nullopt;
  accountBusy_ = true;
  rebuild();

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

QCoro::Task<> MeshHomePageState::confirmDeleteAccount() {
  const DialogAnswer answer = co_await dialogs().confirm(Confirmation{
      L::t(QStringLiteral("Eliminar cuenta")),
      L::t(QStringLiteral("Se borrarán tu cuenta, identidades, sesiones y preferencias. Esta "
                          "acción no se puede deshacer.")),
      L::t(QStringLiteral("Cancelar")), L::t(QStringLiteral("Eliminar")), true});
  if (answer != DialogAnswer::yes || sessionToken_.isEmpty()) co_return;

  const std::optional<QString> accountId =
      account_ ? std::optional<QString>(account_->id) : std::nullopt;
  accountBusy_ = true;
  rebuild();
  try {
    co_await accountApi().deleteAccount(sessionToken_);
    co_await forgetActiveSession(accountId, false);
  } catch (...) {
    if (mounted_) showToast(humanError(std::current_exception()));
  }
  if (mounted_) {
    accountBusy_ = false;
    rebuild();
  }
}

// ---- Synced preferences -------------------------------------------------------------------------

void MeshHomePageState::applySyncedPreferences(const SyncedPreferences& preferences) {
  applyingPreferences_ = true;
  if (!preferences.defaultSshUser.isEmpty())
    sshUserController_->setText(preferences.defaultSshUser);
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
