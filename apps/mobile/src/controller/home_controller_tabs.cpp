// What the Accounts and Settings tabs decide: the options of an account's dialog, the language
// list and label, the automatic-connection switch and the web links.
#include "build_config.h"
#include "controller/home_controller.h"
#include "l10n/l10n.h"

namespace tarnel {

namespace {

// label holds UTF-8 text and must go through fromUtf8; code is ASCII, so languageOptions() can
// read it as Latin-1.
struct Language {
  AppLang lang;
  const char* code;
  const char* label;
};
// languageOptions() returns the rows in this order, and langLabel() falls back on the first one,
// so the table must not become empty.
constexpr Language kLanguages[] = {
    {AppLang::es, "es", "Español"},
    {AppLang::ca, "ca", "Català"},
    {AppLang::en, "en", "English"},
};

// chooseAccountOption() compares against the same `name`, so a name changed here must be changed
// there too.
QVariantMap option(const char* name, const QString& label, const char* role) {
  return {{QStringLiteral("option"), QLatin1String(name)},
          {QStringLiteral("label"), label},
          {QStringLiteral("role"), QLatin1String(role)}};
}

// Takes a bare host name: the scheme and the closing slash are added here.
QString siteUrl(const char* host) {
  return QStringLiteral("https://") + QString::fromUtf8(host) + QLatin1Char('/');
}

}  // namespace

QString MeshHomePageState::langLabel() const {
  for (const Language& language : kLanguages) {
    if (language.lang == L::lang()) return QString::fromUtf8(language.label);
  }
  return QString::fromUtf8(kLanguages[0].label);
}

QString MeshHomePageState::productWebHost() const {
  return QString::fromUtf8(build::kProductWebHost);
}

QString MeshHomePageState::makerWebHost() const { return QString::fromUtf8(build::kMakerWebHost); }

QVariantList MeshHomePageState::accountOptions(const QString& accountId) const {
  QVariantList options;
  // With no current account nothing counts as active, and "use" is offered for any id.
  const bool active = account_ && account_->id == accountId;
  if (!active) options << option("use", L::t(QStringLiteral("Usar esta cuenta")), "");
  options << option("signOut", L::t(QStringLiteral("Cerrar sesión")), "")
          << option("delete", L::t(QStringLiteral("Eliminar cuenta")), "error")
          << option("cancel", L::t(QStringLiteral("Cancelar")), "muted");
  return options;
}

// The current account is handled by the methods without arguments, another one by its profile from
// accounts_. "cancel", an unknown option or an unknown id matches no branch and does nothing.
void MeshHomePageState::chooseAccountOption(const QString& accountId, const QString& option) {
  if (account_ && account_->id == accountId) {
    if (option == QLatin1String("signOut")) {
      signOutAccount();
    } else if (option == QLatin1String("delete")) {
      confirmDeleteAccount();
    }
    // Returns even when no option matched, so "use" on the current account never reaches
    // switchAccount().
    return;
  }
  for (const AccountProfile& profile : accounts_) {
    if (profile.id != accountId) continue;
    if (option == QLatin1String("use")) {
      switchAccount(profile);
    } else if (option == QLatin1String("signOut")) {
      signOutOtherAccount(profile);
    } else if (option == QLatin1String("delete")) {
      confirmDeleteOtherAccount(profile);
    }
    // The first profile with this id ends the search; the loop does not go on over accounts_ once
    // an action has started.
    return;
  }
}

void MeshHomePageState::addAnotherAccount() {
  // Another person's sign-in starts afresh: the last e-mail, code and name would otherwise be
  // sent with it (the name as the new account's display name).
  emailController_->setText(QString());
  otpController_->setText(QString());
  displayNameController_->setText(QString());
  addingAccount_ = true;
  emailMode_ = false;
  otpSent_ = false;
  accountError_.clear();
  rebuild();
}

QVariantList MeshHomePageState::languageOptions() const {
  QVariantList options;
  for (const Language& language : kLanguages) {
    options << QVariantMap{{QStringLiteral("code"), QLatin1String(language.code)},
                           {QStringLiteral("label"), QString::fromUtf8(language.label)},
                           {QStringLiteral("selected"), language.lang == L::lang()}};
  }
  return options;
}

// Starts no connection itself: it shows the new position and schedules the saving. acceptConsent()
// reads the flag later.
void MeshHomePageState::setAutoConnectFromSwitch(bool on) {
  autoConnect_ = on;
  rebuild();
  scheduleSavePreferences();
}

// The returned task is not awaited; a QCoro task starts at once and runs on without its handle.
void MeshHomePageState::openProductSite() { openExternalURL(siteUrl(build::kProductWebHost)); }

void MeshHomePageState::openMakerSite() { openExternalURL(siteUrl(build::kMakerWebHost)); }

}  // namespace tarnel
