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

// ---- Device views, SSH helper, device actions (home_controller_devices.cpp) -------------------
TARNEL_STUB std::optional<MeshDevice> MeshHomePageState::thisDeviceNode() const {
  return std::nullopt;
}
TARNEL_STUB QList<MeshDevice> MeshHomePageState::visibleDevices() const { return devices_; }
TARNEL_STUB QString MeshHomePageState::deviceNameShown() const {
  return deviceNameController_->text();
}
TARNEL_STUB bool MeshHomePageState::sshEnabledFor(const MeshDevice&) const { return false; }
TARNEL_STUB int MeshHomePageState::sshTargetScore(const MeshDevice&) const { return 0; }
TARNEL_STUB MeshDevice MeshHomePageState::sshTargetDevice() const {
  return MeshDevice({}, L::t(QStringLiteral("Sin servidor disponible")), QStringLiteral("-"),
                    QStringLiteral("-"), false, false, {}, {}, std::nullopt);
}
TARNEL_STUB QString MeshHomePageState::sshHost(const MeshDevice& device) const {
  return device.ip();
}
TARNEL_STUB QString MeshHomePageState::effectiveSSHUser() const {
  return sshUserController_->text();
}
TARNEL_STUB QString MeshHomePageState::sshCommand(const MeshDevice& device) const {
  return QStringLiteral("ssh ") + effectiveSSHUser() + QLatin1Char('@') + sshHost(device);
}
TARNEL_STUB QCoro::Task<> MeshHomePageState::copy(QString, QString) { co_return; }
TARNEL_STUB QCoro::Task<> MeshHomePageState::copyHost(MeshDevice) { co_return; }
TARNEL_STUB QCoro::Task<> MeshHomePageState::copySSH(MeshDevice) { co_return; }
TARNEL_STUB QCoro::Task<> MeshHomePageState::renameThisDevice() { co_return; }
TARNEL_STUB QCoro::Task<> MeshHomePageState::removeDevice(MeshDevice) { co_return; }

}  // namespace tarnel
