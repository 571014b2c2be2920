// The device list as shown and the SSH helper, derived from the controller's fields on every
// read. Pure functions of their arguments, so the controller, its list model and the benchmark
// share one implementation.
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "devices/mesh_device.h"
#include "l10n/l10n.h"

namespace tarnel::device_views {

// The SSH user when the user's field is blank.
inline constexpr char kDefaultSshUser[] = "meshop";

// The service's record of this device: the first whose ip is exactly meshIP and whose id is set.
std::optional<MeshDevice> thisDeviceNode(const QList<MeshDevice>& devices, const QString& meshIP);

// The entry for this device when the service does not list it.
MeshDevice synthesisedThisDevice(const QString& meshIP, bool tunnelReady);
// The SSH target when no device qualifies; it fails sshEnabledFor.
MeshDevice noServerPlaceholder();

// This device first, then the SSH target, then the rest in the service's order; every mesh
// address once, records without one left out.
QList<MeshDevice> visibleDevices(const QList<MeshDevice>& devices, const QString& meshIP,
                                 bool tunnelReady);
// The same with the SSH target already found (sshTargetDevice of the same arguments), for a
// view that shows both.
QList<MeshDevice> visibleDevices(const QList<MeshDevice>& devices, const QString& meshIP,
                                 bool tunnelReady, const MeshDevice& target);

bool sshEnabledFor(const MeshDevice& device, const QString& meshIP);
int sshTargetScore(const MeshDevice& device);
// The best SSH server among the devices, or the placeholder.
MeshDevice sshTargetDevice(const QList<MeshDevice>& devices, const QString& meshIP);

QString sshHost(const MeshDevice& device);
QString effectiveSSHUser(const QString& userFieldText);
QString sshCommand(const MeshDevice& device, const QString& user);

// The SSH target and the visible list of the last arguments asked for, kept while they stay
// the same list (shared, not merely equal), mesh IP, tunnel state and interface language (which
// names the entries the views add): a screen that reads both on every rebuild computes them once
// per change of the list. The visible list comes back shared with the last one while it holds.
class Cache {
 public:
  const MeshDevice& sshTargetDevice(const QList<MeshDevice>& devices, const QString& meshIP);
  const QList<MeshDevice>& visibleDevices(const QList<MeshDevice>& devices, const QString& meshIP,
                                          bool tunnelReady);

 private:
  // Forgets what was computed for other arguments than these.
  void keep(const QList<MeshDevice>& devices, const QString& meshIP);

  QList<MeshDevice> devices_;
  QString meshIP_;
  AppLang lang_ = AppLang::es;
  std::optional<MeshDevice> target_;
  std::optional<QList<MeshDevice>> visible_;
  bool visibleTunnelReady_ = false;
};

}  // namespace tarnel::device_views
