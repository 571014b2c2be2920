// Construction, start-up, timers, the action runner, transient messages, error texts and the
// device list reload.
#include "controller/home_controller.h"

#include <QPointer>
#include <coroutine>
#include <typeinfo>
#include <utility>

#include "build_config.h"
#include "core/errors.h"
#include "l10n/l10n.h"

namespace tarnel {

namespace {

channels::BinaryMessenger* gMessenger = nullptr;
PlatformSettings* gPlatform = nullptr;
QString& testAccountServiceUrl() {
  static QString url;
  return url;
}

// What an action's limit and the action itself share: whichever ends first resumes the
// waiting runner; the action may go on after the limit with its own effects.
struct LimitedRun {
  bool finished = false;
  bool timedOut = false;
  std::exception_ptr error;
  std::coroutine_handle<> waiter;
  std::function<QCoro::Task<>()> action;  // kept alive until the action's coroutine ends
  QTimer timer;

  void wake() {
    if (auto handle = std::exchange(waiter, {})) handle.resume();
  }
};

// Awaiters hold plain pointers: the awaiting coroutine owns the state. (GCC 12 may destroy an
// awaiter temporary twice, which an owning member would not survive.)
struct LimitAwaiter {
  LimitedRun* run;
  bool await_ready() const noexcept { return run->finished || run->timedOut; }
  void await_suspend(std::coroutine_handle<> handle) noexcept { run->waiter = handle; }
  void await_resume() const noexcept {}
};

QCoro::Task<> driveAction(std::shared_ptr<LimitedRun> run) {
  try {
    co_await run->action();
  } catch (...) {
    run->error = std::current_exception();
  }
  run->finished = true;
  run->timer.stop();
  if (!run->timedOut) run->wake();
}

// Waits for the action at most `limit`; throws TimeoutException after it.
QCoro::Task<> runWithin(std::function<QCoro::Task<>()> action,
                        std::chrono::milliseconds limit) {
  auto run = std::make_shared<LimitedRun>();
  run->action = std::move(action);
  run->timer.setSingleShot(true);
  run->timer.setTimerType(Qt::PreciseTimer);
  LimitedRun* raw = run.get();
  QObject::connect(&run->timer, &QTimer::timeout, [raw] {
    raw->timedOut = true;
    raw->wake();
  });
  run->timer.start(limit);
  driveAction(run);  // runs on by itself; `run` keeps its state alive
  co_await LimitAwaiter{run.get()};
  if (!run->finished) {
    throw TimeoutException(
        QStringLiteral("The action timed out after %1 seconds").arg(limit.count() / 1000.0));
  }
  if (run->error) std::rethrow_exception(run->error);
}

// The text form of any error value.
QString errorText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const Error& e) {
    return e.text();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

QString removeFirst(QString text, const QString& prefix) {
  const qsizetype at = text.indexOf(prefix);
  if (at >= 0) text.remove(at, prefix.size());
  return text;
}

}  // namespace

QString builtinAccountServiceUrl() {
  return QStringLiteral("https://%1:%2")
      .arg(QString::fromUtf8(build::kAccountServiceHost))
      .arg(build::kAccountServicePort);
}

MeshHomePageState::MeshHomePageState(QObject* parent)
    : QObject(parent),
      controlServerController_(new TextField(QString::fromUtf8(build::kControlServer), this)),
      tlsPinController_(new TextField(QString::fromUtf8(build::kBuiltinPin), this)),
      authKeyController_(new TextField({}, this)),
      deviceNameController_(new TextField({}, this)),
      sshUserController_(new TextField(QStringLiteral("meshop"), this)),
      statusText_(L::t(QStringLiteral("Listo para conectar"))),
      vpnDebug_(L::t(QStringLiteral("Sin diagnóstico VPN"))),
      emailController_(new TextField({}, this)),
      otpController_(new TextField({}, this)),
      displayNameController_(new TextField({}, this)),
      accountServiceUrl_(testAccountServiceUrl().isEmpty() ? builtinAccountServiceUrl()
                                                           : testAccountServiceUrl()),
      // The window's visibility is QML's to set; its writer notifies it.
      notifier_(this, staticMetaObject, {"windowShown"}) {
  QObject::connect(&statusTimer_, &QTimer::timeout, this, &MeshHomePageState::statusTick);
  offlineRetryTimer_.setSingleShot(true);
  offlineRetryTimer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&offlineRetryTimer_, &QTimer::timeout, this, [this] { retryAccountCheck(); });
  toast_.setDuration(timings_.toastVisible);
  if (gMessenger) setMessenger(gMessenger);
  if (gPlatform) setPlatform(gPlatform);
}

MeshHomePageState::~MeshHomePageState() = default;

void MeshHomePageState::setAccountServiceUrlForTests(QString baseUrl) {
  testAccountServiceUrl() = std::move(baseUrl);
}

void MeshHomePageState::setEnvironment(channels::BinaryMessenger* messenger,
                                       PlatformSettings* platform) {
  gMessenger = messenger;
  gPlatform = platform;
}

void MeshHomePageState::setMessenger(channels::BinaryMessenger* messenger) {
  messenger_ = messenger;
  vpnChannel_ = messenger ? std::make_unique<NativeChannel>(*messenger, kVpnChannel) : nullptr;
  navChannel_ = messenger ? std::make_unique<NativeChannel>(*messenger, kNavChannel) : nullptr;
}

void MeshHomePageState::setPlatform(PlatformSettings* platform) { platform_ = platform; }

void MeshHomePageState::setTimings(const Timings& timings) {
  timings_ = timings;
  toast_.setDuration(timings_.toastVisible);
  if (statusTimer_.isActive()) statusTimer_.start(timings_.statusPoll);
}

// ---- Screen lifecycle ------------------------------------------------------------------------

void MeshHomePageState::attach() {
  if (started_) return;
  started_ = true;
  mounted_ = true;

  if (navChannel_) {
    // The handler stays registered after the removal of the screen; a call that arrives once
    // the controller itself is gone is answered without it.
    navChannel_->setMethodCallHandler(
        [self = QPointer<MeshHomePageState>(this)](const channels::MethodCall& call,
                                                   std::unique_ptr<channels::MethodResult> result) {
          if (self) {
            self->handleNavigationCall(call, std::move(result));
          } else {
            result->success();
          }
        });
  }
  drainPendingDeepLink();
  meshIP_ = QStringLiteral("-");
  devices_.clear();
  loading_ = true;
  watchConfigChanges();
  bootstrap();
  statusTimer_.start(timings_.statusPoll);
  startDeviceReload();
  rebuild();
}

void MeshHomePageState::detach() {
  if (!mounted_) return;
  mounted_ = false;
  // A preference change still waiting for its save is sent now, before the fields it reads
  // are released, rather than dropped; the save reports nothing once the screen is gone.
  sendPendingSave();
  for (TextField* field : {controlServerController_, tlsPinController_, authKeyController_,
                           deviceNameController_, sshUserController_, emailController_,
                           otpController_, displayNameController_}) {
    field->release();
  }
  statusTimer_.stop();
  offlineRetryTimer_.stop();
  if (deviceReload_) deviceReload_->stop();
  qmlDialogs_.dismissAll();
  closeConsentPage();
  toast_.clear();
  rebuild();
}

void MeshHomePageState::rebuild() {
  notifier_.notifyChanged();
  emit changed();
}

void MeshHomePageState::handleNavigationCall(const channels::MethodCall& call,
                                             std::unique_ptr<channels::MethodResult> result) {
  if (call.method == "openSettings") {
    setTabIndex(2);
  } else if (call.method == "openAccounts") {
    setTabIndex(1);
  } else if (call.method == "deepLink") {
    const QString link = textForm(call.arguments);
    result->success();
    handleDeepLink(link);
    return;
  }
  result->success();
}

void MeshHomePageState::statusTick() {
  if (!busy_) vpnStatus();
}

// ---- Start-up ---------------------------------------------------------------------------------

void MeshHomePageState::watchConfigChanges() {
  deviceNameController_->addListener([this] { scheduleSavePreferences(); });
  sshUserController_->addListener([this] { scheduleSavePreferences(); });
}

QCoro::Task<> MeshHomePageState::bootstrap() {
  const bool accepted = co_await readConsent();
  if (!mounted_) co_return;
  consentAccepted_ = accepted;
  consentLoading_ = false;
  rebuild();

  co_await initializeAccount(/*accountStarts=*/true);
  if (mounted_ && account_) startActiveAccount();
}

void MeshHomePageState::startActiveAccount() {
  reloadDevices(/*userAsked=*/false, std::exchange(earlyNodes_, std::nullopt));
  vpnStatus();
  if (autoConnect_) scheduleAutoConnect();
}

void MeshHomePageState::scheduleAutoConnect() {
  QTimer::singleShot(timings_.autoConnect, this, [this] { autoConnectOnce(); });
}

void MeshHomePageState::autoConnectOnce() {
  if (!mounted_ || autoConnectTried_ || busy_ || vpnConnected_ || !consentAccepted_) return;
  autoConnectTried_ = true;
  connectVPN();
}

// ---- Actions and their errors -----------------------------------------------------------------

QCoro::Task<> MeshHomePageState::run(std::function<QCoro::Task<>()> action, bool quiet) {
  if (busy_) co_return;
  busy_ = true;
  rebuild();

  std::exception_ptr failure;
  try {
    co_await runWithin(std::move(action), timings_.actionLimit);
  } catch (...) {
    failure = std::current_exception();
  }

  if (failure && (!quiet || devices_.isEmpty())) {
    try {
      const QString message = humanError(failure);
      const std::optional<QString> debug = errorDebug(failure);
      statusText_ = message;
      if (debug) vpnDebug_ = *debug;
      rebuild();
      if (mounted_) showToast(message);
    } catch (...) {
      if (mounted_) {
        busy_ = false;
        rebuild();
      }
      throw;
    }
  }

  if (mounted_) {
    busy_ = false;
    rebuild();
  }
}

void MeshHomePageState::showToast(const QString& text) {
  if (mounted_) toast_.show(text);
}

QString MeshHomePageState::humanError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const FormatException& e) {
    if (typeid(e) == typeid(FormatException)) return e.message();
  } catch (const PlatformException& e) {
    const QString message = e.message().trimmed();
    return message.isEmpty() ? e.code() : e.code() + QStringLiteral(": ") + message;
  } catch (...) {
  }

  QString text = errorText(error);
  if (text.contains(QLatin1String(MissingPluginException::kMarker)))
    return L::t(QStringLiteral("VPN nativa no incluida en esta build"));
  if (text.contains(QLatin1String("Connection refused")))
    return L::t(QStringLiteral("El servidor no escucha en esa URL"));
  if (text.contains(QLatin1String("timed out")))
    return L::t(QStringLiteral("Sin respuesta del servidor"));
  // The type names our error texts and the libraries' may begin with.
  for (const char* prefix : {"tarnel::FormatException: ", "FormatException: ",
                             "NetworkException: ", "Exception: "}) {
    text = removeFirst(std::move(text), QLatin1String(prefix));
  }
  return text;
}

std::optional<QString> MeshHomePageState::errorDebug(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const PlatformException& e) {
    const QString details = textForm(e.details()).trimmed();
    if (!details.isEmpty()) return details;
    if (!e.hasMessage()) return std::nullopt;
    return e.message();
  } catch (...) {
    return std::nullopt;
  }
}

// ---- Device list --------------------------------------------------------------------------------

QCoro::Task<> MeshHomePageState::refresh(bool userAsked) {
  co_await reloadDevices(userAsked, std::nullopt);
}

QCoro::Task<> MeshHomePageState::reloadDevices(bool userAsked, std::optional<EarlyNodes> early) {
  if (sessionToken_.isEmpty()) co_return;
  // The action is a copyable function; the answer already asked for (move-only) rides along
  // behind a pointer.
  auto taken = std::make_shared<std::optional<EarlyNodes>>(std::move(early));
  std::function<QCoro::Task<>()> action = [this, taken]() -> QCoro::Task<> {
    // However the reload goes, the rows' last-seen texts catch up with the clock at the next
    // rebuild (this action's, or the runner's when it ends).
    lastSeenNow_ = currentInstant();
    const AccountApiClient api = accountApi();
    const QString token = sessionToken_;
    QCoro::Task<QByteArray> reading = *taken && (*taken)->token == token
                                          ? std::move((*taken)->answer)
                                          : api.nodes(token);
    const QByteArray answer = co_await std::move(reading);
    // A list that comes after another account became active (it may outlive the action
    // limit) is not the active account's.
    if (sessionToken_ != token) co_return;
    QList<MeshDevice> devices = nodeReader_.read(answer, lastSeenNow_);
    const QString status = vpnConnected_ ? statusText_ : L::t(QStringLiteral("Control conectado"));
    // The same answer again changes nothing on the screen.
    if (devices == devices_ && status == statusText_) co_return;
    devices_ = std::move(devices);
    statusText_ = status;
    rebuild();
  };
  co_await run(std::move(action), /*quiet=*/!userAsked);
}

void MeshHomePageState::refreshNow() { refresh(/*userAsked=*/true); }

AccountApiClient MeshHomePageState::accountApi() const {
  return AccountApiClient(accountServiceUrl_, tlsPinController_->text().trimmed());
}

// ---- Property writers ---------------------------------------------------------------------------

QVariantMap MeshHomePageState::accountMap() const {
  if (!account_) return {};
  return {{QStringLiteral("id"), account_->id},
          {QStringLiteral("email"), account_->email},
          {QStringLiteral("displayName"), account_->displayName}};
}

QVariantList MeshHomePageState::accountList() const {
  QVariantList list;
  for (const AccountProfile& profile : accounts_) {
    list.append(QVariantMap{{QStringLiteral("id"), profile.id},
                            {QStringLiteral("email"), profile.email},
                            {QStringLiteral("displayName"), profile.displayName}});
  }
  return list;
}

void MeshHomePageState::setAutoConnect(bool value) {
  if (autoConnect_ == value) return;
  autoConnect_ = value;
  rebuild();
}

void MeshHomePageState::setAccountError(const QString& value) {
  if (accountError_ == value) return;
  accountError_ = value;
  rebuild();
}

void MeshHomePageState::setEmailMode(bool value) {
  if (emailMode_ == value) return;
  emailMode_ = value;
  rebuild();
}

void MeshHomePageState::setAddingAccount(bool value) {
  if (addingAccount_ == value) return;
  addingAccount_ = value;
  rebuild();
}

void MeshHomePageState::setOtpSent(bool value) {
  if (otpSent_ == value) return;
  otpSent_ = value;
  rebuild();
}

void MeshHomePageState::setTabIndex(int value) {
  if (value < 0 || value > 2 || tabIndex_ == value) return;
  tabIndex_ = value;
  rebuild();
}

}  // namespace tarnel
