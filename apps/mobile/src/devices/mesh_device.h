// One node of the account's mesh, as read from the account service's node objects.
#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace simdjson::dom {
class object;
}  // namespace simdjson::dom

namespace tarnel {

// A point in time in UTC, to the microsecond.
using Instant = std::chrono::sys_time<std::chrono::microseconds>;

Instant currentInstant();

// The seven kinds of device picture, named after the glyph each stands for.
enum class DeviceIcon {
  phoneIphone,     // iOS
  tabletMac,       // iPadOS
  laptopMac,       // macOS
  phoneAndroid,    // Android
  desktopWindows,  // Windows
  dns,             // Linux
  devicesOther,    // anything else
};

// The glyph name of an icon kind ("phone_iphone", "dns_outlined", ...), for the views.
QString iconGlyph(DeviceIcon icon);

// Texts that many nodes of one answer hold alike (systems and their versions), each made once
// and shared by the records: one allocation for all of them instead of one each. The UTF-8
// texts it is given must outlive it.
class SharedTexts {
 public:
  QString text(std::string_view utf8);

 private:
  static constexpr std::size_t kMaxTexts = 256;  // past this many, a text is made each time
  std::unordered_map<std::string_view, QString> texts_;
};

// An immutable record; a changed entry is a new record. "-" marks a missing id, name, ip or
// dnsName, the empty text a missing os or osVersion.
class MeshDevice {
 public:
  MeshDevice(QString id, QString name, QString ip, QString dnsName, bool approved, bool online,
             QString os, QString osVersion, std::optional<Instant> lastSeen);

  // Never fails: unusable values become placeholders. `now` decides `online`.
  static MeshDevice fromJson(const nlohmann::ordered_json& object, Instant now = currentInstant());
  // The same record from a node object of the fast reader (node_list_reader), or nothing when
  // a value it reads is a list or a map: their text form is the text reader's (fromJson's).
  // The records of one answer share their repeated texts through `texts`.
  static std::optional<MeshDevice> fromFastJson(const simdjson::dom::object& object, Instant now,
                                                SharedTexts& texts);

  const QString& id() const { return id_; }
  const QString& name() const { return name_; }
  const QString& ip() const { return ip_; }
  const QString& dnsName() const { return dnsName_; }
  bool approved() const { return approved_; }
  bool online() const { return online_; }
  const QString& os() const { return os_; }
  const QString& osVersion() const { return osVersion_; }
  const std::optional<Instant>& lastSeen() const { return lastSeen_; }

  // The same record with another `online`.
  MeshDevice withOnline(bool online) const;
  // What `online` is for this record read at `now`.
  bool onlineAt(Instant now) const;
  // Equal to `other` but perhaps for when it was last seen and so whether it is online.
  bool sameButForSighting(const MeshDevice& other) const;

  QString systemLabel() const;
  QString subtitle() const;
  DeviceIcon icon() const;

  // Shared by the device views for addresses that come from elsewhere.
  static QString normalizeMeshHost(const QString& text);
  static bool isMeshHost(const QString& text);

  bool operator==(const MeshDevice&) const = default;

 private:
  QString id_;
  QString name_;
  QString ip_;
  QString dnsName_;
  bool approved_;
  bool online_;
  QString os_;
  QString osVersion_;
  std::optional<Instant> lastSeen_;
};

namespace detail {

// The locale-independent Unicode lower-case mapping, with a quick path for ASCII.
QString lowerCase(const QString& text);

// Whether lowerCase(text) contains `word`, a lower-case ASCII word; without copying ASCII text.
bool lowerCaseContains(const QString& text, QLatin1StringView word);

// Unicode white space or the byte-order mark: what trimming strips.
bool isBlank(QChar c);
// Both ends stripped of Unicode white space and the byte-order mark.
QString trimText(const QString& text);

// An ISO 8601 date with optional time and zone; no zone means this machine's local time.
std::optional<Instant> parseIsoInstant(const QString& text);
// Seen at most two minutes before `now` (and not after it).
bool recentlySeen(const QString& text, Instant now);

// The bare address inside `text` (what normalizeMeshHost returns), or a null view for "-".
QStringView hostView(QStringView text);
// A bare address of four parts, 100.64.0.0/10.
bool isMeshAddress(QStringView host);

// The integer reading of an address part: blanks around, a sign, decimal or "0x" hexadecimal.
std::optional<long long> parseLenientInt(QStringView text);

QString sanitizeDNSLabel(const QString& label);
QString normalizeDNSHost(const QString& text);
QString meshDNSName(const QString& text);
QString normalizeDNSName(const QString& text);

}  // namespace detail

}  // namespace tarnel
