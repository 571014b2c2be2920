// Device views, the SSH helper and the device actions of the home controller. The views are
// derived from the fields on every read (device_views); the actions go through run().
#include <QClipboard>
#include <QGuiApplication>
#include <QSysInfo>
#include <functional>
#include <memory>

#include "devices/device_views.h"
#include "controller/home_controller.h"
#include "l10n/l10n.h"

namespace tarnel {

namespace {

// L::f with one value, outside the coroutines below: GCC 12 rejects braced lists inside them.
QString fillIn(const QString& key, const QString& value) { return L::f(key, {value}); }

}  // namespace

std::optional<MeshDevice> MeshHomePageState::thisDeviceNode() const {
  return device_views::thisDeviceNode(devices_, meshIP_);
}

QList<MeshDevice> MeshHomePageState::visibleDevices() const {
  return deviceViews_.visibleDevices(devices_, meshIP_, tunnelReady_);
}

QString MeshHomePageState::deviceNameShown() const {
  const QString given = detail::trimText(deviceNameController_->text());
  if (!given.isEmpty()) return given;
  const QString host = QSysInfo::machineHostName();
  return host.isNull() ? L::t(QStringLiteral("Sin nombre")) : host;
}

bool MeshHomePageState::sshEnabledFor(const MeshDevice& device) const {
  return device_views::sshEnabledFor(device, meshIP_);
}

int MeshHomePageState::sshTargetScore(const MeshDevice& device) const {
  return device_views::sshTargetScore(device);
}

MeshDevice MeshHomePageState::sshTargetDevice() const {
  return deviceViews_.sshTargetDevice(devices_, meshIP_);
}

QString MeshHomePageState::sshHost(const MeshDevice& device) const {
  return device_views::sshHost(device);
}

QString MeshHomePageState::effectiveSSHUser() const {
  return device_views::effectiveSSHUser(sshUserController_->text());
}

QString MeshHomePageState::sshCommand(const MeshDevice& device) const {
  return device_views::sshCommand(device, effectiveSSHUser());
}

QCoro::Task<> MeshHomePageState::copy(QString text, QString label) {
  // Without a GUI application there is no clipboard; that counts as refused.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) co_return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(text);
  if (clipboard->text() != text) co_return;  // refused: no confirmation
  showToast(fillIn(QStringLiteral("Copiado: {0}"), label));
}

// The coroutines below name every value they pass to a co_await: GCC 12 may destroy the
// temporaries of a co_await expression twice.

QCoro::Task<> MeshHomePageState::copyHost(MeshDevice device) {
  const QString host = sshHost(device);
  if (host == QLatin1String("-") || host.isEmpty()) co_return;
  const QString label = QStringLiteral("host");
  co_await copy(host, label);
}

QCoro::Task<> MeshHomePageState::copySSH(MeshDevice device) {
  if (sshHost(device) == QLatin1String("-")) co_return;
  const QString command = sshCommand(device);
  const QString label = QStringLiteral("SSH");
  co_await copy(command, label);
}

DeviceListModel* MeshHomePageState::visibleDeviceModel() {
  if (visibleDeviceModel_ == nullptr) visibleDeviceModel_ = new DeviceListModel(this);
  return visibleDeviceModel_;
}

DeviceSearchModel* MeshHomePageState::deviceSearch() {
  if (deviceSearch_ == nullptr) deviceSearch_ = new DeviceSearchModel(visibleDeviceModel(), this);
  return deviceSearch_;
}

QVariantMap MeshHomePageState::sshTargetMap() const {
  const MeshDevice target = sshTargetDevice();
  const bool enabled = sshEnabledFor(target);
  const QString label = target.systemLabel();
  return {
      {QStringLiteral("name"), target.name()},
      {QStringLiteral("host"), sshHost(target)},
      {QStringLiteral("enabled"), enabled},
      {QStringLiteral("command"),
       enabled ? sshCommand(target) : L::t(QStringLiteral("Conecta un servidor Linux o Mac a tu red"))},
      {QStringLiteral("caption"),
       label.isEmpty() ? target.name() : target.name() + QStringLiteral("  \u00B7  ") + label},
  };
}

void MeshHomePageState::copyMeshIP() {
  if (meshIP_ != QLatin1String("-")) copy(meshIP_, QStringLiteral("IP"));
}

void MeshHomePageState::copySSHUser() { copy(effectiveSSHUser(), L::t(QStringLiteral("usuario"))); }

void MeshHomePageState::copySSHPort() { copy(QStringLiteral("22"), QStringLiteral("puerto")); }

void MeshHomePageState::copyTargetHost() { copyHost(sshTargetDevice()); }

void MeshHomePageState::copyTargetSSH() {
  const MeshDevice target = sshTargetDevice();
  if (sshEnabledFor(target)) copySSH(target);
}

void MeshHomePageState::renameThisDeviceNow() { renameThisDevice(); }

QCoro::Task<> MeshHomePageState::renameThisDevice() {
  const QString current = deviceNameShown();
  const std::optional<MeshDevice> own = thisDeviceNode();
  // The node and the token belong together: both are the account active when asked.
  const QString token = sessionToken_;
  const bool serviceKnows = !token.isEmpty() && own.has_value();
  TextPrompt request{
      L::t(QStringLiteral("Nombre de este dispositivo")), current,
      serviceKnows ? L::t(QStringLiteral("Así te verán los demás dispositivos."))
                   : L::t(QStringLiteral("Así te verán los demás dispositivos. Se aplica al reconectar.")),
      L::t(QStringLiteral("Cancelar")), L::t(QStringLiteral("Guardar"))};
  const std::optional<QString> answer = co_await dialogs().prompt(std::move(request));
  if (!mounted_) co_return;
  const QString newName = detail::trimText(answer.value_or(QString()));
  if (newName.isEmpty() || newName == detail::trimText(deviceNameController_->text())) co_return;
  deviceNameController_->setText(newName);
  rebuild();
  if (!serviceKnows) co_return;

  // Shared with the action, which may outlive this wait when it runs past the limit.
  auto accepted = std::make_shared<bool>(false);
  std::function<QCoro::Task<>()> action =
      [this, token, id = own->id(), newName, accepted]() -> QCoro::Task<> {
    const AccountApiClient api = accountApi();
    co_await api.renameNode(token, id, newName);
    *accepted = true;
  };
  co_await run(std::move(action), /*quiet=*/true);
  if (*accepted && mounted_ && sessionToken_ == token) co_await refresh();
}

QCoro::Task<> MeshHomePageState::removeDevice(MeshDevice device) {
  // The device is one of this account's: the removal goes out with its token, whatever
  // becomes active while the question is open, and its answer is shown only to that account.
  const QString token = sessionToken_;
  if (device.id().isEmpty() || token.isEmpty()) co_return;
  const QString label = device.name().isEmpty() ? device.ip() : device.name();
  Confirmation request{
      fillIn(QStringLiteral("¿Quitar {0}?"), label),
      L::t(QStringLiteral("Se quitará de la red. Solo reaparece si vuelve a registrarse.")),
      L::t(QStringLiteral("Cancelar")), L::t(QStringLiteral("Quitar"))};
  const DialogAnswer answer = co_await dialogs().confirm(std::move(request));
  if (answer != DialogAnswer::yes || !mounted_) co_return;

  // Whether run() started the removal (it does nothing while another action runs). The outcome
  // may read like the status line before it (a second device of the same name), so that is no
  // sign of it.
  auto started = std::make_shared<bool>(false);
  std::function<QCoro::Task<>()> action =
      [this, token, id = device.id(), label, started]() -> QCoro::Task<> {
    *started = true;
    const AccountApiClient api = accountApi();
    co_await api.deleteNode(token, id);
    if (!mounted_ || sessionToken_ != token) co_return;
    statusText_ = fillIn(QStringLiteral("{0} quitado de la red"), label);
    rebuild();
    showToast(fillIn(QStringLiteral("{0} quitado"), label));
  };
  co_await run(std::move(action));
  if (!mounted_ || sessionToken_ != token) co_return;
  // The reload writes "Control conectado" while the VPN is off (always, on Windows), which would
  // wipe out the removal's outcome at once; the outcome stays on the status line.
  const QString outcome = statusText_;
  co_await refresh();
  if (mounted_ && *started && statusText_ != outcome &&
      statusText_ == L::t(QStringLiteral("Control conectado"))) {
    statusText_ = outcome;
    rebuild();
  }
}

// ---- Keeping the list current ------------------------------------------------------------------

void MeshHomePageState::startDeviceReload() {
  // The same quiet reload as after start-up; a turn is skipped while any action runs or while
  // the gate or a switch is busy with the session.
  deviceReload_ = std::make_unique<PeriodicReload>(
      timings_.deviceReload,
      [this] { return mounted_ && !busy_ && !accountBusy_ && !sessionToken_.isEmpty(); },
      [this] { refresh(); });
  deviceReload_->setWindowShown(windowShown_);
}

void MeshHomePageState::setWindowShown(bool shown) {
  if (shown == windowShown_) return;
  windowShown_ = shown;
  if (deviceReload_) deviceReload_->setWindowShown(shown);
  emit windowShownChanged();
}

}  // namespace tarnel
