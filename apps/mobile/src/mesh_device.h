// One node of the account's mesh, as read from the account service's node objects.
#pragma once

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace tarnel {

// The seven kinds of device icon; the views map each to a glyph.
enum class DeviceIcon { windows, apple, phone, android, linux, server, generic };

class MeshDevice {
 public:
  // "-" marks a missing id, name, ip or dnsName; the empty text a missing os or osVersion.
  QString id;
  QString name;
  QString ip;
  QString dnsName;
  bool approved = false;
  bool online = false;
  QString os;
  QString osVersion;
  std::optional<QDateTime> lastSeen;

  static MeshDevice fromJson(const nlohmann::ordered_json& object);

  QString systemLabel() const;
  QString subtitle() const;
  DeviceIcon icon() const;

  bool operator==(const MeshDevice&) const = default;
};

}  // namespace tarnel
