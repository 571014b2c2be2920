// The home controller: the one object that holds the application's state and drives it.
// Screens read its properties and call its operations; it asks for a rebuild with rebuild()
// after every change of a field, which notifies each property whose value changed.
//
// The class is split by concern over several source files:
//   home_controller.cpp           construction, start-up, timers, run/toast/errors, refresh
//   home_controller_vpn.cpp       native VPN channel, deep links, data consent
//   home_controller_accounts.cpp  sessions, sign-in and account lifecycle, synced preferences
//   home_controller_devices.cpp   device views, SSH helper, device actions
// Each concern adds its members in its own marked section below.
//
// QML calls operations through Q_INVOKABLE void entry points that start the coroutine without
// waiting; C++ callers and tests co_await the QCoro::Task versions.
//
// The operations the start-up sequence calls into other concerns are virtual, so that tests of
// that sequence can stand in for them; they are defined like any other member.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "net/account_client.h"
#include "controller/device_list_model.h"
#include "controller/device_search_model.h"
#include "controller/periodic_reload.h"
#include "controller/property_notifier.h"
#include "ui/dialogs.h"
#include "devices/device_views.h"
#include "devices/mesh_device.h"
#include "devices/node_list_reader.h"
#include "core/native_channel.h"
#include "ui/text_field.h"
#include "ui/toast_queue.h"

namespace tarnel {

class PlatformSettings;
class SecureStorage;  // the session store's handle (accounts concern)

namespace channels {
class BinaryMessenger;
}

// Timer lengths. Production values below; tests inject shorter ones.
struct Timings {
  std::chrono::milliseconds actionLimit{15000};   // run(): the wait fails after this
  std::chrono::milliseconds statusPoll{4000};     // statusTimer_ period
  std::chrono::milliseconds autoConnect{1000};    // delay of autoConnectOnce()
  std::chrono::milliseconds prefsDebounce{700};   // prefsSaveTimer_
  std::chrono::milliseconds deepLinkGrace{400};   // a link that arrives during start-up
  std::chrono::milliseconds statusRetry{250};     // vpnStatus() while no native handler answers
  std::chrono::milliseconds toastVisible{4000};   // how long one transient message stays
  std::chrono::milliseconds deviceReload{30000};  // the quiet device-list reload while shown
  // The start-up check's automatic retries while the service cannot be reached: the first
  // after this, each later one after twice the one before, up to the longest.
  std::chrono::milliseconds offlineRetryFirst{2000};
  std::chrono::milliseconds offlineRetryLongest{60000};
};

inline constexpr const char kVpnChannel[] = "com.tarnel.mobile/vpn";
inline constexpr const char kNavChannel[] = "com.tarnel.mobile/nav";

// The account service's base URL built in: https://<host>:<port>.
QString builtinAccountServiceUrl();

class MeshHomePageState : public QObject {
  Q_OBJECT
  QML_ELEMENT

  // Text fields, in declaration order.
  Q_PROPERTY(tarnel::TextField* controlServerController READ controlServerController CONSTANT)
  Q_PROPERTY(tarnel::TextField* tlsPinController READ tlsPinController CONSTANT)
  Q_PROPERTY(tarnel::TextField* authKeyController READ authKeyController CONSTANT)
  Q_PROPERTY(tarnel::TextField* deviceNameController READ deviceNameController CONSTANT)
  Q_PROPERTY(tarnel::TextField* sshUserController READ sshUserController CONSTANT)
  Q_PROPERTY(tarnel::TextField* emailController READ emailController CONSTANT)
  Q_PROPERTY(tarnel::TextField* otpController READ otpController CONSTANT)
  Q_PROPERTY(tarnel::TextField* displayNameController READ displayNameController CONSTANT)

  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(bool vpnConnected READ vpnConnected NOTIFY vpnConnectedChanged)
  Q_PROPERTY(bool tunnelReady READ tunnelReady NOTIFY tunnelReadyChanged)
  Q_PROPERTY(bool relayRestricted READ relayRestricted NOTIFY relayRestrictedChanged)
  Q_PROPERTY(int statusRetries READ statusRetries NOTIFY statusRetriesChanged)
  Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
  Q_PROPERTY(QString vpnDebug READ vpnDebug NOTIFY vpnDebugChanged)
  Q_PROPERTY(QString meshIP READ meshIP NOTIFY meshIPChanged)
  Q_PROPERTY(int deviceCount READ deviceCount NOTIFY deviceCountChanged)
  Q_PROPERTY(bool autoConnectTried READ autoConnectTried NOTIFY autoConnectTriedChanged)
  Q_PROPERTY(bool autoConnect READ autoConnect WRITE setAutoConnect NOTIFY autoConnectChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
  Q_PROPERTY(bool accountBusy READ accountBusy NOTIFY accountBusyChanged)
  Q_PROPERTY(bool applyingPreferences READ applyingPreferences NOTIFY applyingPreferencesChanged)
  Q_PROPERTY(QString sessionToken READ sessionToken NOTIFY sessionTokenChanged)
  Q_PROPERTY(QString accountError READ accountError WRITE setAccountError NOTIFY accountErrorChanged)
  Q_PROPERTY(bool emailMode READ emailMode WRITE setEmailMode NOTIFY emailModeChanged)
  Q_PROPERTY(bool addingAccount READ addingAccount WRITE setAddingAccount NOTIFY addingAccountChanged)
  Q_PROPERTY(bool otpSent READ otpSent WRITE setOtpSent NOTIFY otpSentChanged)
  Q_PROPERTY(bool consentAccepted READ consentAccepted NOTIFY consentAcceptedChanged)
  Q_PROPERTY(bool consentLoading READ consentLoading NOTIFY consentLoadingChanged)
  Q_PROPERTY(bool consentDeferred READ consentDeferred NOTIFY consentDeferredChanged)
  Q_PROPERTY(bool switchingNetwork READ switchingNetwork NOTIFY switchingNetworkChanged)
  // The start-up check could not reach the service while sessions are stored: the gate says
  // so, keeps the accounts and retries, instead of offering the sign-in form.
  Q_PROPERTY(bool offline READ offline NOTIFY offlineChanged)
  // A start-up check is running (the offline state shows it and holds its retry button).
  Q_PROPERTY(bool checkingAccounts READ checkingAccounts NOTIFY checkingAccountsChanged)
  // The active account ({id, email, displayName}) or an empty map when signed out.
  Q_PROPERTY(QVariantMap account READ accountMap NOTIFY accountChanged)
  Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)
  // Every confirmed account, in stored order, as maps like `account`.
  Q_PROPERTY(QVariantList accounts READ accountList NOTIFY accountsChanged)
  Q_PROPERTY(int tabIndex READ tabIndex WRITE setTabIndex NOTIFY tabIndexChanged)
  Q_PROPERTY(QString langLabel READ langLabel NOTIFY langLabelChanged)
  Q_PROPERTY(QString productWebHost READ productWebHost CONSTANT)
  Q_PROPERTY(QString makerWebHost READ makerWebHost CONSTANT)
  Q_PROPERTY(bool consentPageOpen READ consentPageOpen NOTIFY consentPageOpenChanged)
  Q_PROPERTY(bool consentPageAccepted READ consentPageAccepted NOTIFY consentPageAcceptedChanged)

  Q_PROPERTY(bool mounted READ mounted NOTIFY mountedChanged)
  Q_PROPERTY(tarnel::ToastQueue* toast READ toast CONSTANT)
  Q_PROPERTY(tarnel::QmlDialogs* dialogs READ qmlDialogs CONSTANT)

 public:
  explicit MeshHomePageState(QObject* parent = nullptr);
  ~MeshHomePageState() override;

  // What the entry point hands over before the home screen exists; a controller built later
  // (by QML) picks these up. Tests call setMessenger/setPlatform on their own instance.
  static void setEnvironment(channels::BinaryMessenger* messenger, PlatformSettings* platform);
  // Tests that let QML build the controller point every later one at their own service; an
  // empty URL restores the built-in one.
  static void setAccountServiceUrlForTests(QString baseUrl);

  void setMessenger(channels::BinaryMessenger* messenger);
  void setPlatform(PlatformSettings* platform);
  PlatformSettings* platform() const { return platform_; }

  // ---- Test hooks -------------------------------------------------------------------------
  void setTimings(const Timings& timings);
  const Timings& timings() const { return timings_; }
  void setAccountServiceUrl(QString baseUrl) { accountServiceUrl_ = std::move(baseUrl); }
  const QString& accountServiceUrl() const { return accountServiceUrl_; }
  // nullptr restores the QML dialogs.
  void setDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }
  Dialogs& dialogs() { return dialogs_ ? *dialogs_ : qmlDialogs_; }

  // ---- Screen lifecycle -------------------------------------------------------------------
  // The start hook: runs once, when the home screen is first attached.
  Q_INVOKABLE void attach();
  // Removal of the screen: releases the text fields and cancels the timers. The object itself
  // stays alive for the coroutines that still hold it.
  Q_INVOKABLE void detach();
  bool mounted() const { return mounted_; }

  // ---- Core (home_controller.cpp) ---------------------------------------------------------
  QCoro::Task<> bootstrap();
  void watchConfigChanges();
  // Runs one user action under busy_, with the action limit and error reporting. A second
  // action while one runs is ignored. Only an error raised while reporting passes on.
  QCoro::Task<> run(std::function<QCoro::Task<>()> action, bool quiet = false);
  void showToast(const QString& text);  // `_toast`
  static QString humanError(std::exception_ptr error);
  static std::optional<QString> errorDebug(std::exception_ptr error);
  // Reloads the device list. Started by the program it is a quiet action (silent while devices
  // are shown); asked for by the user, its failure is always reported.
  QCoro::Task<> refresh(bool userAsked = false);
  AccountApiClient accountApi() const;
  void autoConnectOnce();
  // Starts a one-shot timer of timings().autoConnect that runs autoConnectOnce().
  void scheduleAutoConnect();
  // The shell's refresh action: the user's refresh, started without waiting.
  Q_INVOKABLE void refreshNow();

  // Notifying rebuild: emits the signal of each property whose value differs from the last
  // rebuild's, then changed().
  void rebuild();

  NativeChannel* vpnChannel() const { return vpnChannel_.get(); }
  NativeChannel* navChannel() const { return navChannel_.get(); }

  // ---- VPN channel client, deep links, data consent (home_controller_vpn.cpp) ---------------
  // DataConsent.isAccepted: false when the value is absent or cannot be read.
  virtual QCoro::Task<bool> readConsent();
  virtual QCoro::Task<> vpnStatus();
  static QString vpnStatusLabel(const QString& status, bool connected, bool coreError,
                                bool coreReady);
  static QString vpnDebugLabel(const std::optional<channels::EncodableMap>& status);
  // `_connect` / `_disconnect`: named so that they do not hide QObject::connect/disconnect.
  virtual QCoro::Task<> connectVPN();
  QCoro::Task<> disconnectVPN();
  QCoro::Task<> resetVPN();
  QCoro::Task<> copyDiagnostics();
  QCoro::Task<> openExternalURL(QString url);
  virtual QCoro::Task<> drainPendingDeepLink();
  virtual QCoro::Task<> handleDeepLink(QString link);
  QCoro::Task<> acceptConsent();
  Q_INVOKABLE void deferConsent();
  QCoro::Task<> showConsentScreen();
  QString privacyPolicyURL() const;
  QCoro::Task<> openPrivacyPolicy();

  // What the screens call; each starts its operation without waiting.
  Q_INVOKABLE void connectNow() { connectVPN(); }
  Q_INVOKABLE void disconnectNow() { disconnectVPN(); }
  Q_INVOKABLE void resetNow() { resetVPN(); }
  Q_INVOKABLE void copyDiagnosticsNow() { copyDiagnostics(); }
  Q_INVOKABLE void openUrlNow(const QString& url) { openExternalURL(url); }
  Q_INVOKABLE void openPrivacyPolicyNow() { openPrivacyPolicy(); }
  Q_INVOKABLE void acceptConsentNow() { acceptConsent(); }
  Q_INVOKABLE void showConsentScreenNow() { showConsentScreen(); }
  // The review page of the data declaration (opened by showConsentScreen over the home screen).
  bool consentPageOpen() const { return consentPageOpen_; }
  bool consentPageAccepted() const { return consentPageAccepted_; }
  Q_INVOKABLE void consentPageAccept();
  Q_INVOKABLE void consentPageLeave();

  // ---- Accounts, sessions, synced preferences (home_controller_accounts.cpp) ----------------
  // The session map: account id -> bearer token, a JSON object in stored order.
  QCoro::Task<Json> readSessions();
  // Replaces the whole stored value; flows change the sessions through updateSessions.
  QCoro::Task<> writeSessions(Json sessions);
  // One change of the stored sessions, safe against other instances doing theirs: under the
  // sessions lock, the map is read again, `change` applied to it, and written only if it
  // differs; with `deleteWhenEmpty` an empty result deletes the entry instead. Yields the map
  // as stored afterwards. Storage failures propagate, leaving the store as it was.
  QCoro::Task<Json> updateSessions(std::function<void(Json&)> change, bool deleteWhenEmpty = false);
  QCoro::Task<> saveActiveAccountToPrefs(QString email);
  // With `accountStarts`, the caller starts the chosen account (startActiveAccount) once the
  // check is done, and the check asks for its device list early for that start to take.
  virtual QCoro::Task<> initializeAccount(bool accountStarts = false);
  QCoro::Task<> runGateStep(QString field, QString missing, std::function<QCoro::Task<>()> step);
  QCoro::Task<> requestOTP();
  QCoro::Task<> verifyOTP();
  QCoro::Task<> acceptAccountSession(AccountSessionBundle bundle);
  QCoro::Task<> switchAccount(AccountProfile profile);
  QCoro::Task<> signOutAccount();
  QCoro::Task<> confirmDeleteAccount();
  // Sign-out and deletion from the dialog of a listed account that is not the active one: with
  // that account's own stored token, leaving the active account, its devices and the VPN as
  // they are. Neither starts while another account operation runs.
  QCoro::Task<> signOutOtherAccount(AccountProfile profile);
  QCoro::Task<> confirmDeleteOtherAccount(AccountProfile profile);
  // With `replacesAnother`, the preferences take the place of another account's (a switch, an
  // account added beside the active one, the check after a sign-out): an empty SSH user then
  // means the default user rather than keeping the other account's.
  void applySyncedPreferences(const SyncedPreferences& preferences, bool replacesAnother = false);
  // Also called by the Settings tab's automatic-connection switch after it set autoConnect.
  Q_INVOKABLE virtual void scheduleSavePreferences();
  QCoro::Task<> saveSyncedPreferences();
  // The language picker: "ca", "en", anything else Spanish.
  Q_INVOKABLE void setLocale(QString code);
  // QML starts these flows through the account gate's and the Accounts tab's entry points
  // (gateSendCode, gateSignIn, chooseAccountOption, setLocaleNow, setAutoConnectFromSwitch).

  // ---- Device views, SSH helper, device actions (home_controller_devices.cpp) ---------------
  std::optional<MeshDevice> thisDeviceNode() const;
  QList<MeshDevice> visibleDevices() const;
  QString deviceNameShown() const;
  bool sshEnabledFor(const MeshDevice& device) const;
  int sshTargetScore(const MeshDevice& device) const;
  MeshDevice sshTargetDevice() const;
  QString sshHost(const MeshDevice& device) const;
  QString effectiveSSHUser() const;
  QString sshCommand(const MeshDevice& device) const;
  QCoro::Task<> copy(QString text, QString label);
  QCoro::Task<> copyHost(MeshDevice device);
  QCoro::Task<> copySSH(MeshDevice device);
  QCoro::Task<> renameThisDevice();
  QCoro::Task<> removeDevice(MeshDevice device);
  // What the VPN tab reads: the visible devices as a list model (rows and their actions), the
  // SSH target ({name, host, enabled, command, caption}), the name and the SSH user shown.
  Q_PROPERTY(tarnel::DeviceListModel* visibleDeviceModel READ visibleDeviceModel CONSTANT)
  Q_PROPERTY(QVariantMap sshTarget READ sshTargetMap NOTIFY sshTargetChanged)
  Q_PROPERTY(QString deviceNameShown READ deviceNameShown NOTIFY deviceNameShownChanged)
  Q_PROPERTY(QString effectiveSSHUser READ effectiveSSHUser NOTIFY effectiveSSHUserChanged)
  DeviceListModel* visibleDeviceModel();
  // The same rows with the tab's device search applied.
  Q_PROPERTY(tarnel::DeviceSearchModel* deviceSearch READ deviceSearch CONSTANT)
  DeviceSearchModel* deviceSearch();
  QVariantMap sshTargetMap() const;
  // The tab's copy and rename actions, started without waiting.
  Q_INVOKABLE void copyMeshIP();
  Q_INVOKABLE void copySSHUser();
  Q_INVOKABLE void copySSHPort();
  Q_INVOKABLE void copyTargetHost();
  // The SSH command of the SSH target, when it offers one (the keyboard's copy).
  Q_INVOKABLE void copyTargetSSH();
  Q_INVOKABLE void renameThisDeviceNow();
  // Whether the window can be seen (shown, not minimised): the device list is reloaded
  // quietly every timings().deviceReload while it is, and never while it is not.
  Q_PROPERTY(bool windowShown READ windowShown WRITE setWindowShown NOTIFY windowShownChanged)
  bool windowShown() const { return windowShown_; }
  void setWindowShown(bool shown);

  // ---- VPN tab (home_controller_vpntab.cpp) ---------------------------------------------------
  // What the VPN tab shows, decided here; the tab only lays it out. Tones name a colour of
  // the theme's TarnelColors ("success", "pending", "danger", "info").
  Q_PROPERTY(bool consentPending READ consentPending NOTIFY consentPendingChanged)
  Q_PROPERTY(QString headline READ headline NOTIFY headlineChanged)
  Q_PROPERTY(QString tunnelTone READ tunnelTone NOTIFY tunnelToneChanged)
  // {label, icon, enabled}: "Desconectar" while the VPN is connected, otherwise "Conectar".
  Q_PROPERTY(QVariantMap mainButton READ mainButton NOTIFY mainButtonChanged)
  // The three diagnostic chips, in order, each {label, value, icon, tone}.
  Q_PROPERTY(QVariantList diagnostics READ diagnostics NOTIFY diagnosticsChanged)
  Q_PROPERTY(bool meshIPCopyable READ meshIPCopyable NOTIFY meshIPCopyableChanged)
  // Neither accepted nor still being read: the tab offers the declaration first.
  bool consentPending() const { return !consentLoading_ && !consentAccepted_; }
  QString headline() const;
  QString tunnelTone() const;
  QVariantMap mainButton() const;
  QVariantList diagnostics() const;
  bool meshIPCopyable() const { return meshIP_ != QLatin1String("-"); }
  // The host part of a control server setting: trimmed, up to its first ":"; "-" when empty.
  static QString controlHost(const QString& setting);
  // The main button: disconnects while connected, otherwise connects; nothing while disabled.
  Q_INVOKABLE void mainButtonNow();

  // ---- Accounts and Settings tabs (home_controller_tabs.cpp) --------------------------------
  // "Español", "Català" or "English" for the current language.
  QString langLabel() const;
  QString productWebHost() const;
  QString makerWebHost() const;
  // The options of an account's dialog, decided when it opens, in order:
  // [{option: "use"|"signOut"|"delete"|"cancel", label, role: ""|"danger"|"muted"}].
  Q_INVOKABLE QVariantList accountOptions(const QString& accountId) const;
  // Runs the chosen option; the dialog has already closed. Sign-out and deletion act on the
  // account whose dialog it was.
  Q_INVOKABLE void chooseAccountOption(const QString& accountId, const QString& option);
  // "Añadir otra cuenta": the gate's intro over the signed-in account, with empty fields and a
  // clean error line.
  Q_INVOKABLE void addAnotherAccount();
  // [{code, label, selected}] in the fixed order es, ca, en; labels are never translated.
  Q_INVOKABLE QVariantList languageOptions() const;
  // The automatic-connection switch: store the value, redraw, then schedule the save.
  Q_INVOKABLE void setAutoConnectFromSwitch(bool on);
  Q_INVOKABLE void setLocaleNow(const QString& code) { setLocale(code); }
  Q_INVOKABLE void openProductSite();
  Q_INVOKABLE void openMakerSite();

  // ---- Screens: shell and account gate (home_controller_screens.cpp) ------------------------
  // What the home page shows; the first matching row wins: loading, then the account gate
  // (no account, or adding one), then the consent gate (consent neither read as accepted nor
  // put off), then the tabs.
  enum HomeScreen { Loading, AccountGate, ConsentGate, Tabs };
  Q_ENUM(HomeScreen)
  Q_PROPERTY(HomeScreen homeScreen READ homeScreen NOTIFY homeScreenChanged)
  // The screen that most likely follows the loading screen, known once stored sessions were
  // found and are being checked: the tabs, or the consent gate before them; else Loading.
  Q_PROPERTY(HomeScreen screenAhead READ screenAhead NOTIFY screenAheadChanged)
  // The tab drawn: tabIndex, where an index outside 0-2 shows the VPN tab.
  Q_PROPERTY(int shownTab READ shownTab NOTIFY shownTabChanged)
  HomeScreen homeScreen() const;
  HomeScreen screenAhead() const;
  int shownTab() const;
  // The account gate's buttons; each does nothing while an account action runs.
  Q_INVOKABLE void gateContinueWithEmail();
  Q_INVOKABLE void gateCancel();
  Q_INVOKABLE void gateBack();
  Q_INVOKABLE void gateSendCode();
  Q_INVOKABLE void gateSignIn();
  // The offline state's buttons: run the start-up check again now; leave the state (and its
  // retries) for the sign-in form.
  Q_INVOKABLE void gateRetry();
  Q_INVOKABLE void gateSignInAnother();

  // ---- Property readers -------------------------------------------------------------------
  TextField* controlServerController() const { return controlServerController_; }
  TextField* tlsPinController() const { return tlsPinController_; }
  TextField* authKeyController() const { return authKeyController_; }
  TextField* deviceNameController() const { return deviceNameController_; }
  TextField* sshUserController() const { return sshUserController_; }
  TextField* emailController() const { return emailController_; }
  TextField* otpController() const { return otpController_; }
  TextField* displayNameController() const { return displayNameController_; }

  bool busy() const { return busy_; }
  bool vpnConnected() const { return vpnConnected_; }
  bool tunnelReady() const { return tunnelReady_; }
  bool relayRestricted() const { return relayRestricted_; }
  int statusRetries() const { return statusRetries_; }
  const QString& statusText() const { return statusText_; }
  const QString& vpnDebug() const { return vpnDebug_; }
  const QString& meshIP() const { return meshIP_; }
  const QList<MeshDevice>& devices() const { return devices_; }
  // What the device rows' last-seen texts are told against: when the list was last asked for.
  Instant lastSeenNow() const { return lastSeenNow_; }
  int deviceCount() const { return static_cast<int>(devices_.size()); }
  bool autoConnectTried() const { return autoConnectTried_; }
  bool autoConnect() const { return autoConnect_; }
  bool loading() const { return loading_; }
  bool accountBusy() const { return accountBusy_; }
  bool applyingPreferences() const { return applyingPreferences_; }
  const QString& sessionToken() const { return sessionToken_; }
  const QString& accountError() const { return accountError_; }
  bool emailMode() const { return emailMode_; }
  bool addingAccount() const { return addingAccount_; }
  bool otpSent() const { return otpSent_; }
  bool consentAccepted() const { return consentAccepted_; }
  bool consentLoading() const { return consentLoading_; }
  bool consentDeferred() const { return consentDeferred_; }
  bool switchingNetwork() const { return switchingNetwork_; }
  bool offline() const { return offline_; }
  bool checkingAccounts() const { return checkingAccounts_; }
  const std::optional<AccountProfile>& account() const { return account_; }
  const QList<AccountProfile>& accounts() const { return accounts_; }
  QVariantMap accountMap() const;
  QVariantList accountList() const;
  bool signedIn() const { return account_.has_value(); }
  int tabIndex() const { return tabIndex_; }
  ToastQueue* toast() { return &toast_; }
  QmlDialogs* qmlDialogs() { return &qmlDialogs_; }

  // Writers the screens use directly (each rebuilds).
  void setAutoConnect(bool value);
  void setAccountError(const QString& value);
  void setEmailMode(bool value);
  void setAddingAccount(bool value);
  void setOtpSent(bool value);
  void setTabIndex(int value);

 signals:
  // "Rebuild the screen": emitted once per rebuild, after the signals below of the properties
  // whose values changed.
  void changed();
  void busyChanged();
  void vpnConnectedChanged();
  void tunnelReadyChanged();
  void relayRestrictedChanged();
  void statusRetriesChanged();
  void statusTextChanged();
  void vpnDebugChanged();
  void meshIPChanged();
  void deviceCountChanged();
  void autoConnectTriedChanged();
  void autoConnectChanged();
  void loadingChanged();
  void accountBusyChanged();
  void applyingPreferencesChanged();
  void sessionTokenChanged();
  void accountErrorChanged();
  void emailModeChanged();
  void addingAccountChanged();
  void otpSentChanged();
  void consentAcceptedChanged();
  void consentLoadingChanged();
  void consentDeferredChanged();
  void switchingNetworkChanged();
  void offlineChanged();
  void checkingAccountsChanged();
  void accountChanged();
  void signedInChanged();
  void accountsChanged();
  void tabIndexChanged();
  void langLabelChanged();
  void consentPageOpenChanged();
  void consentPageAcceptedChanged();
  void mountedChanged();
  void sshTargetChanged();
  void deviceNameShownChanged();
  void effectiveSSHUserChanged();
  void consentPendingChanged();
  void headlineChanged();
  void tunnelToneChanged();
  void mainButtonChanged();
  void diagnosticsChanged();
  void meshIPCopyableChanged();
  void homeScreenChanged();
  void screenAheadChanged();
  void shownTabChanged();
  // The window was shown or hidden; nothing on the screen follows from it.
  void windowShownChanged();
  // The consent review page was closed (by its buttons or by the screen going away).
  void consentPageClosed();

 private:
  friend struct TestPeer;  // each test executable may define tarnel::TestPeer to reach fields

  void handleNavigationCall(const channels::MethodCall& call,
                            std::unique_ptr<channels::MethodResult> result);
  void statusTick();

  // Fields, in declaration order.
  TextField* controlServerController_;
  TextField* tlsPinController_;
  TextField* authKeyController_;
  TextField* deviceNameController_;
  TextField* sshUserController_;
  std::shared_ptr<SecureStorage> secureStorage_;  // made by the accounts concern
  std::unique_ptr<QTimer> prefsSaveTimer_;          // nothing until a save is scheduled
  bool busy_ = false;
  bool vpnConnected_ = false;
  bool tunnelReady_ = false;
  bool relayRestricted_ = false;
  int statusRetries_ = 0;
  QString statusText_;
  QString vpnDebug_;
  QString meshIP_ = QStringLiteral("-");
  QList<MeshDevice> devices_;
  Instant lastSeenNow_ = currentInstant();
  bool autoConnectTried_ = false;
  bool autoConnect_ = false;
  bool loading_ = true;
  bool accountBusy_ = false;
  bool applyingPreferences_ = false;
  QString sessionToken_;
  QString accountError_;
  bool emailMode_ = false;
  bool addingAccount_ = false;
  bool otpSent_ = false;
  bool consentAccepted_ = false;
  bool consentLoading_ = true;
  bool consentDeferred_ = false;
  bool switchingNetwork_ = false;
  TextField* emailController_;
  TextField* otpController_;
  TextField* displayNameController_;
  std::optional<AccountProfile> account_;
  QList<AccountProfile> accounts_;
  int tabIndex_ = 0;
  QTimer statusTimer_;

  // Wiring (not state the screens show).
  bool mounted_ = false;
  bool started_ = false;
  Timings timings_;
  QString accountServiceUrl_;
  channels::BinaryMessenger* messenger_ = nullptr;
  PlatformSettings* platform_ = nullptr;
  std::unique_ptr<NativeChannel> vpnChannel_;
  std::unique_ptr<NativeChannel> navChannel_;
  ToastQueue toast_;
  QmlDialogs qmlDialogs_;
  Dialogs* dialogs_ = nullptr;

  // ---- VPN concern's private members (home_controller_vpn.cpp) ------------------------------
  // "com.tarnel.mobile/vpn"; without a messenger every call finds no native handler.
  QCoro::Task<channels::EncodableValue> callNative(QString method,
                                                   channels::EncodableValue arguments = {});
  // Whether any field changed.
  bool applyStatus(const std::optional<channels::EncodableMap>& status);
  void closeConsentPage();
  bool consentPageOpen_ = false;
  bool consentPageAccepted_ = false;

  // ---- Accounts concern's private members (home_controller_accounts.cpp) --------------------
  // The handle over the current messenger; MissingPluginException when there is none.
  SecureStorage& secureStorage();
  // The start-up check again, and on success what start-up does next.
  QCoro::Task<> retryAccountCheck();
  // What start-up does once its check made an account active: the device list, the VPN status
  // and the automatic connection.
  void startActiveAccount();
  // The device list asked for by a check that starts its account, together with the chosen
  // account's preferences, so that it is in when the home screen is first built. Only the
  // refresh that startActiveAccount() begins takes it, and only for the token it was asked with.
  struct EarlyNodes {
    QString token;
    QCoro::Task<QByteArray> answer;
  };
  std::optional<EarlyNodes> earlyNodes_;
  // refresh(), which takes the list from `early` when that was asked for the active token.
  QCoro::Task<> reloadDevices(bool userAsked, std::optional<EarlyNodes> early);
  // The offline state after a failed check, with the next automatic retry.
  void enterOffline();
  void leaveOffline();
  bool offline_ = false;
  bool checkingAccounts_ = false;
  bool storedSessionsFound_ = false;  // by the check under way
  int offlineRetries_ = 0;     // automatic retries since the state began
  int accountChecks_ = 0;      // start-up checks begun, or left behind by the user
  QTimer offlineRetryTimer_;

  // Steps shared by sign-out and deletion once the service is done with the active account:
  // drop its session, then sign in the first remaining one or sign out. In the signed-out
  // case, clearBusy decides whether that rebuild also ends accountBusy.
  QCoro::Task<> forgetActiveSession(std::optional<QString> accountId, bool clearBusy);
  // The deletion's question, naming the account's e-mail under the warning; true on yes only.
  QCoro::Task<bool> confirmDeletionOf(QString email);
  // The stored token of an account; empty when none is stored.
  QCoro::Task<QString> storedTokenOf(QString accountId);
  // Removes one account's stored session, and the account from the list.
  QCoro::Task<> forgetOtherSession(QString accountId);
  // Runs `operation` with the stored token of a listed account that is not the active one, then
  // forgets that account, all under accountBusy_; a failure is shown as a transient message
  // and keeps it. Does nothing while another account operation runs.
  QCoro::Task<> onOtherAccount(QString accountId,
                               std::function<QCoro::Task<>(QString token)> operation);
  // The SSH user field set to the account's synced user, or the default one when it has none;
  // an applied change, which schedules no save.
  void adoptSshUserOf(const SyncedPreferences& preferences);
  // A save still waiting for its timer, sent now for the active account with the values of
  // this moment; called before that account leaves, so that the change is neither lost nor
  // sent with the token of the account that follows.
  QCoro::Task<> sendPendingSave();
  // Whether another account became active after a flow made the one with `token` active (an
  // empty token: it made none active).
  bool supplanted(const QString& token) const { return !token.isEmpty() && token != sessionToken_; }

  // ---- Devices concern's private members (home_controller_devices.cpp) ----------------------
  DeviceListModel* visibleDeviceModel_ = nullptr;  // made on first use, owned as a child
  DeviceSearchModel* deviceSearch_ = nullptr;        // likewise
  // What the views derive from devices_, computed once per change (read on every rebuild).
  mutable device_views::Cache deviceViews_;
  // Keeps the last node list answer, so that a reload that brings the same one costs its reading.
  NodeListReader nodeReader_;
  // Made when the screen is attached, with the timings of that moment.
  void startDeviceReload();
  std::unique_ptr<PeriodicReload> deviceReload_;
  bool windowShown_ = false;

  // ---- Rebuilds ---------------------------------------------------------------------------
  // Declared last: it reads every property, hence every field above, when it is made.
  PropertyNotifier notifier_;
};

}  // namespace tarnel
