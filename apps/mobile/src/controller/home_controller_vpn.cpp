// The application's side of the native VPN channel, connect links and the data consent.
#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>
#include <QCoroSignal>
#include <QCoroTimer>

#include "build_config.h"
#include "vpn/consent.h"
#include "vpn/deep_link.h"
#include "core/errors.h"
#include "controller/home_controller.h"
#include "l10n/l10n.h"

namespace tarnel {

using channels::EncodableMap;
using channels::EncodableValue;

namespace {

// Counted from zero, failed calls 1 to 20 each plan another one, and the 21st shows that the
// native side is missing.
constexpr int kMaxStatusRetries = 20;

// A reply that is not a map becomes nullopt, for which entry() reports every key as absent.
std::optional<EncodableMap> asMap(const EncodableValue& value) {
  if (const auto* map = value.as<EncodableMap>()) return *map;
  return std::nullopt;
}

// A key's value; a null value reads as absent, as it does for the native side.
const EncodableValue* entry(const std::optional<EncodableMap>& map, const char* key) {
  if (!map) return nullptr;
  const auto it = map->find(EncodableValue(std::string(key)));
  if (it == map->end() || it->second.isNull()) return nullptr;
  return &it->second;
}

// An absent or non-boolean value is neither true nor false: isTrue() and isFalse() both refuse it.
// The choice between them therefore sets the default for a missing key.
bool isTrue(const EncodableValue* value) {
  const bool* flag = value ? value->as<bool>() : nullptr;
  return flag && *flag;
}

bool isFalse(const EncodableValue* value) {
  const bool* flag = value ? value->as<bool>() : nullptr;
  return flag && !*flag;
}

// Only an absent value gives the fallback; an empty string that is present is returned as it is.
QString textOr(const EncodableValue* value, const QString& fallback) {
  return value ? textForm(*value) : fallback;
}

// The argument of "openURL". Built outside the co_await: GCC 12 miscompiles brace-initialised
// maps inside a coroutine's await expression.
EncodableValue urlArgument(const QString& url) {
  EncodableMap map;
  map.emplace(EncodableValue("url"), EncodableValue(url.toStdString()));
  return map;
}

}  // namespace

// Method and arguments are taken by value because the coroutine can suspend after the caller's
// temporaries are gone. Without a channel it raises the same exception as a channel without a
// handler, so callers treat both cases alike.
QCoro::Task<EncodableValue> MeshHomePageState::callNative(QString method,
                                                          EncodableValue arguments) {
  if (!vpnChannel_) throw MissingPluginException(method, QString::fromUtf8(kVpnChannel));
  co_return co_await vpnChannel_->invoke(std::move(method), std::move(arguments));
}

// ---- Status -------------------------------------------------------------------------------------

QCoro::Task<> MeshHomePageState::vpnStatus() {
  // Checked again after the await, since a switch can begin while the call is out.
  if (switchingNetwork_) co_return;
  EncodableValue reply;
  try {
    reply = co_await callNative(QStringLiteral("status"));
  } catch (const MissingPluginException&) {
    // The native side may still be registering: retry a while before saying it is missing.
    if (!mounted_) co_return;
    if (statusRetries_ < kMaxStatusRetries) {
      ++statusRetries_;
      // With `this` as context object, the timer's call is dropped if the controller is destroyed
      // first.
      QTimer::singleShot(timings_.statusRetry, this, [this] { vpnStatus(); });
    } else {
      statusText_ = L::t(QStringLiteral("VPN nativa no incluida en esta build"));
      rebuild();
    }
    co_return;
  } catch (...) {
    // Other failures leave the shown state and the retry count untouched and plan no new call.
    co_return;
  }
  // A reply that arrives during a switch that began connected belongs to the old network.
  if (!mounted_ || switchingNetwork_) co_return;
  // Read before the reset, so that the first reply after failed calls rebuilds even if
  // applyStatus() finds no difference.
  const bool retried = statusRetries_ != 0;
  statusRetries_ = 0;
  // The poll repeats every few seconds; a reply like the last one must cost no rebuild.
  if (applyStatus(asMap(reply)) || retried) rebuild();
}

// Returns whether any shown field changed and leaves the rebuild to the caller. A missing map is a
// valid input: it reads as disconnected, with "-" as address.
bool MeshHomePageState::applyStatus(const std::optional<EncodableMap>& status) {
  const bool connected = isTrue(entry(status, "connected"));
  const QString state = textOr(entry(status, "status"), QString());
  // Only an explicit false means not ready. A reply with just connected=true gives ready=true;
  // adding coreReady=false gives ready=false and the text "VPN activa, iniciando motor".
  const bool coreReady = !isFalse(entry(status, "coreReady"));
  const bool coreError = !textOr(entry(status, "coreError"), QString()).trimmed().isEmpty();
  // The key is accepted in either spelling, and one true value is enough.
  const bool relay =
      isTrue(entry(status, "relayRestricted")) || isTrue(entry(status, "relay_restricted"));

  const bool ready = connected && coreReady && !coreError;
  QString meshIP = textOr(entry(status, "meshIP"), QStringLiteral("-"));
  QString text = vpnStatusLabel(state, connected, coreError, coreReady);
  QString debug = vpnDebugLabel(status);
  // Every field assigned below must be compared here too, or a change in it alone would not be
  // shown.
  if (vpnConnected_ == connected && tunnelReady_ == ready && relayRestricted_ == relay &&
      meshIP_ == meshIP && statusText_ == text && vpnDebug_ == debug)
    return false;
  vpnConnected_ = connected;
  tunnelReady_ = ready;
  relayRestricted_ = relay;
  meshIP_ = std::move(meshIP);
  statusText_ = std::move(text);
  vpnDebug_ = std::move(debug);
  return true;
}

QString MeshHomePageState::vpnStatusLabel(const QString& status, bool connected, bool coreError,
                                          bool coreReady) {
  // The engine's condition goes before the state table: state "connected" would otherwise read
  // "Conectado" while the engine is failing or starting. diagnostics() looks for "error" in the
  // shown text, so a new wording must keep that word.
  if (connected && coreError) return L::t(QStringLiteral("VPN activa, error motor"));
  if (connected && !coreReady) return L::t(QStringLiteral("VPN activa, iniciando motor"));
  static const std::pair<const char*, const char*> kStates[] = {
      {"connected", "Conectado"},
      {"connecting", "Conectando VPN..."},
      {"reasserting", "Reconectando VPN..."},
      {"disconnecting", "Desconectando..."},
      {"disconnected", "VPN desconectada"},
      {"invalid", "Perfil VPN inválido"},
  };
  for (const auto& [name, text] : kStates) {
    if (status == QLatin1String(name)) return L::t(QString::fromUtf8(text));
  }
  // An unknown or empty state falls back on the connected flag alone.
  if (connected) return L::t(QStringLiteral("VPN activa"));
  return L::t(QStringLiteral("Listo para conectar"));
}

// Prefers the native side's own debug text unless it is blank. Otherwise it builds one: a map with
// only status=connecting gives "status=connecting · meshIP=-".
QString MeshHomePageState::vpnDebugLabel(const std::optional<EncodableMap>& status) {
  if (!status || status->empty()) return L::t(QStringLiteral("Sin diagnóstico VPN"));
  const QString debug = textOr(entry(status, "debug"), QString()).trimmed();
  if (!debug.isEmpty()) return debug;
  return QStringLiteral("status=") + textOr(entry(status, "status"), QStringLiteral("-")) +
         QStringLiteral(" \u00B7 meshIP=") + textOr(entry(status, "meshIP"), QStringLiteral("-"));
}

// ---- Commands -----------------------------------------------------------------------------------

QCoro::Task<> MeshHomePageState::connectVPN() {
  // On this platform the tunnel belongs to the system service; the app only says so.
  if (consentAccepted_) {
    statusText_ = L::t(QStringLiteral("En Windows, la VPN la lleva el servicio tarnel (tarnel install)"));
    rebuild();
    showToast(statusText_);
  } else {
    statusText_ = L::t(QStringLiteral("Acepta la declaración de datos antes de conectar"));
    rebuild();
  }
  co_return;
}

// The fields are reset only after the native call has returned; if it throws, they keep the last
// known state.
QCoro::Task<> MeshHomePageState::disconnectVPN() {
  co_await run([this]() -> QCoro::Task<> {
    co_await callNative(QStringLiteral("disconnect"));
    vpnConnected_ = tunnelReady_ = relayRestricted_ = false;
    meshIP_ = QStringLiteral("-");
    statusText_ = L::t(QStringLiteral("Desconectado"));
    vpnDebug_ = L::t(QStringLiteral("VPN detenida por el usuario"));
    rebuild();
  });
}

QCoro::Task<> MeshHomePageState::resetVPN() {
  co_await run([this]() -> QCoro::Task<> {
    const EncodableValue reply = co_await callNative(QStringLiteral("reset"));
    vpnConnected_ = tunnelReady_ = relayRestricted_ = false;
    meshIP_ = QStringLiteral("-");
    statusText_ = L::t(QStringLiteral("Perfil VPN recreado"));
    // The diagnostic comes from the reset's own reply; a reply without a map gives "Sin
    // diagnóstico VPN".
    vpnDebug_ = vpnDebugLabel(asMap(reply));
    rebuild();
  });
}

QCoro::Task<> MeshHomePageState::copyDiagnostics() {
  QGuiApplication::clipboard()->setText(vpnDebug_);
  showToast(L::t(QStringLiteral("Diagnóstico copiado")));
  co_return;
}

// Opening a page is best effort: an error answer or a missing native side is dropped without a
// message. Other exceptions reach whoever awaits the task.
QCoro::Task<> MeshHomePageState::openExternalURL(QString url) {
  try {
    co_await callNative(QStringLiteral("openURL"), urlArgument(url));
  } catch (const PlatformException&) {
  } catch (const MissingPluginException&) {
  }
}

// ---- Connect links --------------------------------------------------------------------------------

QCoro::Task<> MeshHomePageState::drainPendingDeepLink() {
  EncodableValue reply;
  try {
    reply = co_await callNative(QStringLiteral("pendingDeepLink"));
  } catch (const PlatformException&) {
    co_return;
  } catch (const MissingPluginException&) {
    co_return;
  }
  // A null or empty reply means that no link is waiting.
  if (reply.isNull()) co_return;
  const QString link = textForm(reply);
  if (link.isEmpty()) co_return;
  co_await handleDeepLink(link);
}

// The text is owned by the coroutine, which may sleep before it finishes. Each reason to stop,
// from an unreadable link to a missing account, ends it without a message.
QCoro::Task<> MeshHomePageState::handleDeepLink(QString text) {
  const std::optional<ConnectDeepLink> link = ConnectDeepLink::parse(text);
  if (!link || !mounted_) co_return;

  // A link may come while start-up still runs: one grace period, then it is dropped.
  if (loading_ || consentLoading_) {
    co_await QCoro::sleepFor(timings_.deepLinkGrace);
    // All of this can have changed during the sleep, so it is tested again and not assumed.
    if (!mounted_ || loading_ || consentLoading_) co_return;
  }
  if (!account_) co_return;

  if (!tunnelReady_) co_await connectVPN();
  // connectVPN() only reports on this platform and does not set tunnelReady_, so it does not by
  // itself open the way to the callback. A link without a callback ends here too.
  if (!mounted_ || !tunnelReady_ || !link->callbackUrl) co_return;
  try {
    co_await callNative(QStringLiteral("openURL"), urlArgument(link->callbackUrl->toString(QUrl::FullyEncoded)));
  } catch (...) {
    // An error answer is ignored; anything else ends the handling, which ends here anyway.
  }
}

// ---- Data consent ---------------------------------------------------------------------------------

QCoro::Task<bool> MeshHomePageState::readConsent() {
  // Consent that cannot be read counts as not given.
  try {
    co_return co_await DataConsent::isAccepted();
  } catch (...) {
    co_return false;
  }
}

// Stores first and changes the fields afterwards, so a failed write leaves consentAccepted_ as it
// was.
QCoro::Task<> MeshHomePageState::acceptConsent() {
  try {
    co_await DataConsent::accept();
  } catch (...) {
    if (mounted_) showToast(humanError(std::current_exception()));
    co_return;
  }
  if (!mounted_) co_return;
  consentAccepted_ = true;
  consentDeferred_ = false;
  rebuild();
  // A connection needs consent, so the automatic one is scheduled once it has been stored.
  if (autoConnect_) scheduleAutoConnect();
}

void MeshHomePageState::deferConsent() {
  consentDeferred_ = true;
  rebuild();
}

// Finishes when the page closes, whatever was chosen there. A second caller, while the page is
// open, waits for the same signal and opens nothing.
QCoro::Task<> MeshHomePageState::showConsentScreen() {
  if (!mounted_) co_return;
  if (consentPageOpen_) {
    co_await qCoro(this, &MeshHomePageState::consentPageClosed);
    co_return;
  }
  consentPageOpen_ = true;
  consentPageAccepted_ = consentAccepted_;  // fixed when the page is built
  rebuild();
  co_await qCoro(this, &MeshHomePageState::consentPageClosed);
}

// The pointer is a parameter, not a capture: the lambda is a temporary that dies at the end of the
// statement, while parameters are copied into the coroutine's frame and last through the await.
void MeshHomePageState::consentPageAccept() {
  // Closes the page after storing, also when storing failed (acceptConsent reported it).
  [](MeshHomePageState* self) -> QCoro::Task<> {
    co_await self->acceptConsent();
    self->closeConsentPage();
  }(this);
}

void MeshHomePageState::consentPageLeave() { closeConsentPage(); }

void MeshHomePageState::closeConsentPage() {
  // The page may have been left while the consent was being stored; the later close then does
  // nothing and emits no second signal.
  if (!consentPageOpen_) return;
  // Cleared before the signal, so that code resumed by it finds the page closed and can open it
  // again.
  consentPageOpen_ = false;
  rebuild();
  emit consentPageClosed();
}

QString MeshHomePageState::privacyPolicyURL() const {
  // The Spanish path serves every language without a line of its own below. Each path brings its
  // leading slash, so the host must not end in one.
  const char* path = "/privacidad/";
  if (L::lang() == AppLang::ca) path = "/ca/privadesa/";
  if (L::lang() == AppLang::en) path = "/en/privacy/";
  return QStringLiteral("https://") + QString::fromUtf8(build::kProductWebHost) +
         QLatin1String(path);
}

QCoro::Task<> MeshHomePageState::openPrivacyPolicy() {
  co_await openExternalURL(privacyPolicyURL());
}

}  // namespace tarnel
