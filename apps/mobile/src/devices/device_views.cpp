#include "devices/device_views.h"

#include <QSet>
#include <array>

namespace tarnel::device_views {

namespace {

const QString kMissing = QStringLiteral("-");

// Names that suggest a machine someone would log in to.
constexpr std::array<QLatin1StringView, 5> kServerWords = {
    QLatin1StringView("mac"), QLatin1StringView("imac"), QLatin1StringView("desktop"),
    QLatin1StringView("server"), QLatin1StringView("linux")};

// A host in the shared address space that is not this device's (own: its bare host or null).
bool otherMeshHost(const MeshDevice& device, QStringView ownHost) {
  const QStringView host = detail::hostView(device.ip());
  return !host.isNull() && detail::isMeshAddress(host) && host != ownHost;
}

// sshHost(device) as a view into the record's address.
QStringView shownHost(const MeshDevice& device) {
  const QStringView host = detail::hostView(device.ip());
  return host.isNull() ? QStringView(kMissing) : host;
}

bool phoneName(const MeshDevice& device) {
  return detail::lowerCaseContains(device.name(), QLatin1StringView("iphone"));
}

// What a server's name adds to the score; the rest comes from the record's flags.
constexpr int kServerNameScore = 10;

int scoreWithoutName(const MeshDevice& device) {
  return (device.online() ? 100 : 0) + (device.approved() ? 20 : 0);
}

struct Candidate {
  const MeshDevice* device;
  int score;
};

// The target order: score, then the later last-seen time, then a last-seen time at all, then
// the lower-cased name (compared only when all else is equal, which is rare).
bool better(const Candidate& a, const Candidate& b) {
  if (a.score != b.score) return a.score > b.score;
  const auto& seenA = a.device->lastSeen();
  const auto& seenB = b.device->lastSeen();
  if (seenA && seenB && *seenA != *seenB) return *seenA > *seenB;
  if (seenA.has_value() != seenB.has_value()) return seenA.has_value();
  return detail::lowerCase(a.device->name()) < detail::lowerCase(b.device->name());
}

}  // namespace

std::optional<MeshDevice> thisDeviceNode(const QList<MeshDevice>& devices, const QString& meshIP) {
  if (meshIP == kMissing || meshIP.isEmpty()) return std::nullopt;
  for (const MeshDevice& device : devices) {
    if (device.ip() == meshIP && !device.id().isEmpty()) return device;
  }
  return std::nullopt;
}

MeshDevice synthesisedThisDevice(const QString& meshIP, bool tunnelReady) {
  return MeshDevice(QString(), L::t(QStringLiteral("Este dispositivo")), meshIP,
                    QStringLiteral("device.mesh.internal"), true, tunnelReady, QString(), QString(),
                    std::nullopt);
}

MeshDevice noServerPlaceholder() {
  return MeshDevice(QString(), L::t(QStringLiteral("Sin servidor disponible")), kMissing, kMissing,
                    false, false, QString(), QString(), std::nullopt);
}

QList<MeshDevice> visibleDevices(const QList<MeshDevice>& devices, const QString& meshIP,
                                 bool tunnelReady) {
  return visibleDevices(devices, meshIP, tunnelReady, sshTargetDevice(devices, meshIP));
}

QList<MeshDevice> visibleDevices(const QList<MeshDevice>& devices, const QString& meshIP,
                                 bool tunnelReady, const MeshDevice& target) {
  QList<MeshDevice> result;
  result.reserve(devices.size() + 2);
  if (meshIP != kMissing && !meshIP.isEmpty()) {
    const std::optional<MeshDevice> own = thisDeviceNode(devices, meshIP);
    result.append(own ? own->withOnline(tunnelReady) : synthesisedThisDevice(meshIP, tunnelReady));
  }
  if (sshEnabledFor(target, meshIP)) result.append(target);

  // The hosts as views into the records' own texts, which outlive the set: no text is copied
  // or shared for it, which with many devices is most of the cost.
  QSet<QStringView> seen;
  seen.reserve(devices.size() + 2);
  for (const MeshDevice& entry : result) seen.insert(shownHost(entry));
  for (const MeshDevice& device : devices) {
    const QStringView host = shownHost(device);
    if (host == kMissing) continue;
    const qsizetype before = seen.size();
    seen.insert(host);  // one look-up: the set grows only for a host not seen yet
    if (seen.size() != before) result.append(device);
  }
  return result;
}

bool sshEnabledFor(const MeshDevice& device, const QString& meshIP) {
  return otherMeshHost(device, detail::hostView(meshIP)) && !phoneName(device);
}

int sshTargetScore(const MeshDevice& device) {
  const int score = scoreWithoutName(device);
  for (const QLatin1StringView word : kServerWords) {
    if (detail::lowerCaseContains(device.name(), word)) return score + kServerNameScore;
  }
  return score;
}

MeshDevice sshTargetDevice(const QList<MeshDevice>& devices, const QString& meshIP) {
  const QStringView ownHost = detail::hostView(meshIP);
  std::optional<Candidate> best;
  for (const MeshDevice& device : devices) {
    // A device that would not win even with a server's name is not looked at further: most
    // are not, and their address and name are what costs. (The order falls with the score.)
    if (best && !better({&device, scoreWithoutName(device) + kServerNameScore}, *best)) continue;
    if (!otherMeshHost(device, ownHost) || phoneName(device)) continue;
    const Candidate candidate{&device, sshTargetScore(device)};
    if (!best || better(candidate, *best)) best = candidate;
  }
  return best ? *best->device : noServerPlaceholder();
}

QString sshHost(const MeshDevice& device) { return MeshDevice::normalizeMeshHost(device.ip()); }

QString effectiveSSHUser(const QString& userFieldText) {
  const QString user = detail::trimText(userFieldText);
  return user.isEmpty() ? QString::fromLatin1(kDefaultSshUser) : user;
}

QString sshCommand(const MeshDevice& device, const QString& user) {
  // The parts of a mesh address may have blanks around them and still read as numbers; pasted
  // into a shell, a blank would end the address and start another word, a line break another
  // command. The address goes in without them.
  QString host = sshHost(device);
  host.removeIf(detail::isBlank);
  return QStringLiteral("ssh ") + user + u'@' + host;
}

void Cache::keep(const QList<MeshDevice>& devices, const QString& meshIP) {
  if (devices.isSharedWith(devices_) && meshIP == meshIP_ && L::lang() == lang_) return;
  devices_ = devices;
  meshIP_ = meshIP;
  lang_ = L::lang();
  target_.reset();
  visible_.reset();
}

const MeshDevice& Cache::sshTargetDevice(const QList<MeshDevice>& devices, const QString& meshIP) {
  keep(devices, meshIP);
  if (!target_) target_ = device_views::sshTargetDevice(devices_, meshIP_);
  return *target_;
}

const QList<MeshDevice>& Cache::visibleDevices(const QList<MeshDevice>& devices, const QString& meshIP,
                                               bool tunnelReady) {
  const MeshDevice& target = sshTargetDevice(devices, meshIP);
  if (!visible_ || visibleTunnelReady_ != tunnelReady) {
    visible_ = device_views::visibleDevices(devices_, meshIP_, tunnelReady, target);
    visibleTunnelReady_ = tunnelReady;
  }
  return *visible_;
}

}  // namespace tarnel::device_views
