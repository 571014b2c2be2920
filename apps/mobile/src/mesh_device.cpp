/*
 * Turns a node object in JSON into a MeshDevice and derives the texts and icon that describe it.
 * fromJson tries several spellings of each key, then hands the raw texts to the host, DNS and time
 * helpers in detail. A missing text travels as "-", which the normalizers and recentlySeen test
 * for before reading their input; os and osVersion turn it into an empty text instead. Whether a
 * device is online is worked out once, against the `now` given to fromJson, and is not refreshed
 * as time passes.
 */
#include "mesh_device.h"

#include <QDateTime>
#include <array>

namespace tarnel {

namespace {

using Json = nlohmann::ordered_json;

const QString kMissing = QStringLiteral("-");
const QString kMeshSuffix = QStringLiteral("mesh.internal");
const QString kDottedMeshSuffix = QStringLiteral(".mesh.internal");

constexpr std::chrono::microseconds kRecentWindow = std::chrono::seconds(120);

// QChar::isSpace does not count U+FEFF, the byte-order mark, so it is named here; otherwise that
// invisible character would survive trimText at the edge of an address or number.
bool isBlank(QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; }

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Reads `count` decimal digits at `pos`, advancing it.
std::optional<int> readDigits(const QString& text, qsizetype& pos, int count) {
  // The length is tested before any character is read, and `pos` moves only after the last digit
  // has passed, so a failed read leaves it where it was.
  if (pos + count > text.size()) return std::nullopt;
  int value = 0;
  for (int i = 0; i < count; ++i) {
    const QChar c = text[pos + i];
    if (!isAsciiDigit(c)) return std::nullopt;
    value = value * 10 + (c.unicode() - u'0');
  }
  pos += count;
  return value;
}

// A position past the end gives false, which lets the parsers look ahead, even to pos + 1, without
// testing the length themselves.
bool at(const QString& text, qsizetype pos, char16_t c) { return pos < text.size() && text[pos] == c; }

struct OsKind {
  const char16_t* lowerName;
  const char* label;
  DeviceIcon icon;
};

// The names must be lower case, because osKind lowers its input before comparing. The dns icon
// also serves as the mark of the Linux row: systemLabel tests for it.
constexpr std::array<OsKind, 7> kOsKinds{{
    {u"ios", "iOS", DeviceIcon::phoneIphone},
    {u"ipados", "iPadOS", DeviceIcon::tabletMac},
    {u"darwin", "macOS", DeviceIcon::laptopMac},
    {u"macos", "macOS", DeviceIcon::laptopMac},
    {u"android", "Android", DeviceIcon::phoneAndroid},
    {u"windows", "Windows", DeviceIcon::desktopWindows},
    {u"linux", "Linux", DeviceIcon::dns},
}};

// The result points into the constant table, so it stays valid for the whole run; an unknown or
// empty name gives null, which both callers handle.
const OsKind* osKind(const QString& os) {
  const QString lower = os.toLower();
  for (const OsKind& kind : kOsKinds) {
    if (lower == QStringView(kind.lowerName)) return &kind;
  }
  return nullptr;
}

// Lets a number serve where a text is expected: an id of 17 becomes "17". Unsigned values have
// their own case because those above the signed 64-bit maximum would come out wrong through int64.
// Null must be filtered out first, as firstString does, or it would become the text "null".
QString textForm(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string: {
      const auto& s = value.get_ref<const std::string&>();
      return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    }
    case Json::value_t::boolean:
      return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer:
      return QString::number(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return QString::number(value.get<std::uint64_t>());
    default:  // fractions, and the rare list or map, in their JSON form
      return QString::fromStdString(value.dump());
  }
}

}  // namespace

// Cut to whole microseconds, the same unit parseIsoInstant yields, so that the two can be
// subtracted directly.
Instant currentInstant() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

QString iconGlyph(DeviceIcon icon) {
  switch (icon) {
    case DeviceIcon::phoneIphone: return QStringLiteral("phone_iphone");
    case DeviceIcon::tabletMac: return QStringLiteral("tablet_mac");
    case DeviceIcon::laptopMac: return QStringLiteral("laptop_mac");
    case DeviceIcon::phoneAndroid: return QStringLiteral("phone_android");
    case DeviceIcon::desktopWindows: return QStringLiteral("desktop_windows");
    case DeviceIcon::dns: return QStringLiteral("dns");
    case DeviceIcon::devicesOther: break;
  }
  return QStringLiteral("devices_other");
}

MeshDevice::MeshDevice(QString id, QString name, QString ip, QString dnsName, bool approved,
                       bool online, QString os, QString osVersion, std::optional<Instant> lastSeen)
    : id_(std::move(id)), name_(std::move(name)), ip_(std::move(ip)), dnsName_(std::move(dnsName)),
      approved_(approved), online_(online), os_(std::move(os)), osVersion_(std::move(osVersion)),
      lastSeen_(lastSeen) {}

// The order of the keys in each list is their precedence. Any key may be absent: the result then
// holds "-", an empty text, false or no time, and nothing is thrown for it.
MeshDevice MeshDevice::fromJson(const Json& object, Instant now) {
  using namespace detail;
  QString id = firstString(object, {"ID", "id"});
  const QString hostName = firstString(object, {"Hostname", "hostname", "Name", "name"});
  // A device without a host name is shown under its id. This copies `id`, so it has to come before
  // the move into the constructor.
  QString name = hostName == kMissing ? id : hostName;
  QString ip = normalizeMeshHost(firstString(object, {"IPAddress", "ip_address", "ip", "IP"}));
  const QString rawDns = firstString(object, {"DNSName", "dns_name", "dnsName"});
  // A DNS name from the object wins; without one it is built from the host name, not from `name`,
  // so an id standing in for the name never becomes a DNS name.
  QString dnsName = rawDns == kMissing ? meshDNSName(hostName) : normalizeDNSName(rawDns);
  QString os = firstString(object, {"OS", "os"});
  if (os == kMissing) os.clear();
  QString osVersion = firstString(object, {"OSVersion", "os_version", "osVersion"});
  if (osVersion == kMissing) osVersion.clear();
  const bool approved = firstBool(object, {"Approved", "approved"});
  const QString lastSeenText = firstString(object, {"LastSeen", "last_seen"});
  const bool online = recentlySeen(lastSeenText, now);
  const std::optional<Instant> lastSeen = parseIsoInstant(lastSeenText);
  return MeshDevice(std::move(id), std::move(name), std::move(ip), std::move(dnsName), approved,
                    online, std::move(os), std::move(osVersion), lastSeen);
}

// Leaves the original and the copied lastSeen untouched, so the flag of the copy may differ from
// what its time would suggest.
MeshDevice MeshDevice::withOnline(bool online) const {
  MeshDevice copy = *this;
  copy.online_ = online;
  return copy;
}

// "darwin" with "14.4" gives "macOS 14.4", and without a version "macOS". On Linux a version
// replaces the label altogether. An unknown system yields its version alone, which may be empty;
// subtitle then leaves out the separator.
QString MeshDevice::systemLabel() const {
  const OsKind* kind = osKind(os_);
  if (kind == nullptr) return osVersion_;
  if (kind->icon == DeviceIcon::dns && !osVersion_.isEmpty()) return osVersion_;
  const QString base = QString::fromLatin1(kind->label);
  return osVersion_.isEmpty() ? base : base + u' ' + osVersion_;
}

QString MeshDevice::subtitle() const {
  const QString label = systemLabel();
  return label.isEmpty() ? ip_ : ip_ + QStringLiteral("  \u00B7  ") + label;
}

DeviceIcon MeshDevice::icon() const {
  const OsKind* kind = osKind(os_);
  return kind == nullptr ? DeviceIcon::devicesOther : kind->icon;
}

QString MeshDevice::normalizeMeshHost(const QString& text) {
  const QString trimmed = detail::trimText(text);
  if (trimmed.isEmpty() || trimmed == kMissing) return kMissing;
  const QString host = detail::trimText(trimmed.section(u'/', 0, 0));
  return host.isEmpty() ? kMissing : host;
}

bool MeshDevice::isMeshHost(const QString& text) {
  const QStringList parts = normalizeMeshHost(text).split(u'.');
  if (parts.size() != 4) return false;
  std::array<long long, 4> numbers{};
  for (qsizetype i = 0; i < 4; ++i) {
    const std::optional<long long> number = detail::parseLenientInt(parts[i]);
    if (!number || *number < 0 || *number > 255) return false;
    numbers[static_cast<std::size_t>(i)] = *number;
  }
  return numbers[0] == 100 && numbers[1] >= 64 && numbers[1] <= 127;
}

namespace detail {

QString trimText(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  if (begin == 0 && end == text.size()) return text;
  return text.mid(begin, end - begin);
}

// Null and empty values do not end the search; the next spelling is tried. A stored "-" is
// returned as it is and cannot be told from a missing value.
QString firstString(const Json& object, std::initializer_list<const char*> keys) {
  if (!object.is_object()) return kMissing;
  for (const char* key : keys) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) continue;
    QString text = textForm(*it);
    if (!text.isEmpty()) return text;
  }
  return kMissing;
}

// The first real boolean decides, even when it is false. Texts such as "true" and numbers are
// passed over.
bool firstBool(const Json& object, std::initializer_list<const char*> keys) {
  if (!object.is_object()) return false;
  for (const char* key : keys) {
    const auto it = object.find(key);
    if (it != object.end() && it->is_boolean()) return it->get<bool>();
  }
  return false;
}

// Accepts a date, optionally followed by "T" or a space and hours and minutes, then optional
// seconds, fraction and zone. Any deviation, including leftover characters, gives nothing rather
// than a partial time.
std::optional<Instant> parseIsoInstant(const QString& text) {
  using namespace std::chrono;
  qsizetype pos = 0;
  const auto y = readDigits(text, pos, 4);
  if (!y || !at(text, pos++, u'-')) return std::nullopt;
  const auto mo = readDigits(text, pos, 2);
  if (!mo || !at(text, pos++, u'-')) return std::nullopt;
  const auto d = readDigits(text, pos, 2);
  if (!d) return std::nullopt;
  // readDigits checks digits alone; ok() rejects dates the calendar lacks, such as 2023-02-29 or
  // month 13.
  const year_month_day date{year(*y), month(static_cast<unsigned>(*mo)),
                            day(static_cast<unsigned>(*d))};
  if (!date.ok()) return std::nullopt;

  int hour = 0, minute = 0, second = 0;
  microseconds fraction{0};
  std::optional<minutes> offset;  // nothing: local time
  if (pos < text.size()) {
    if (!at(text, pos, u'T') && !at(text, pos, u' ')) return std::nullopt;
    ++pos;
    const auto h = readDigits(text, pos, 2);
    if (!h || !at(text, pos++, u':')) return std::nullopt;
    const auto m = readDigits(text, pos, 2);
    if (!m || *h > 23 || *m > 59) return std::nullopt;
    hour = *h;
    minute = *m;
    if (at(text, pos, u':')) {
      ++pos;
      const auto s = readDigits(text, pos, 2);
      if (!s || *s > 59) return std::nullopt;
      second = *s;
      if (at(text, pos, u'.') || at(text, pos, u',')) {
        ++pos;
        const qsizetype start = pos;
        long long micros = 0;
        // Digits after the sixth are read but dropped, and shorter fractions are scaled up below:
        // ".5" gives 500000 microseconds, ".1234567" gives 123456.
        for (; pos < text.size() && isAsciiDigit(text[pos]); ++pos) {
          if (pos - start < 6) micros = micros * 10 + (text[pos].unicode() - u'0');
        }
        if (pos == start) return std::nullopt;
        for (qsizetype digits = pos - start; digits < 6; ++digits) micros *= 10;
        fraction = microseconds(micros);
      }
    }
    if (at(text, pos, u'Z') || at(text, pos, u'z')) {
      ++pos;
      offset = minutes(0);
    } else if (at(text, pos, u'+') || at(text, pos, u'-')) {
      const int sign = text[pos++] == u'-' ? -1 : 1;
      const auto oh = readDigits(text, pos, 2);
      if (!oh) return std::nullopt;
      // The colon is optional, so "+02:00" and "+0200" mean the same; the minutes are not
      // optional.
      if (at(text, pos, u':')) ++pos;
      const auto om = readDigits(text, pos, 2);
      if (!om || *oh > 23 || *om > 59) return std::nullopt;
      offset = minutes(sign * (*oh * 60 + *om));
    }
    if (pos != text.size()) return std::nullopt;
  }

  if (offset) {
    // The offset is subtracted to reach UTC: 12:00 at +02:00 is 10:00 UTC, and 12:00 at -03:30 is
    // 15:30 UTC.
    const sys_seconds utc = sys_days(date) + hours(hour) + minutes(minute) + seconds(second) - *offset;
    return Instant(utc) + fraction;
  }
  // Without a zone the time is read in the device's own time zone. QTime holds no more than
  // milliseconds, so the fraction is added afterwards to keep its microseconds.
  const QDateTime local(QDate(*y, *mo, *d), QTime(hour, minute, second), Qt::LocalTime);
  if (!local.isValid()) return std::nullopt;
  return Instant(milliseconds(local.toMSecsSinceEpoch())) + fraction;
}

bool recentlySeen(const QString& text, Instant now) {
  if (text == kMissing) return false;
  const std::optional<Instant> seen = parseIsoInstant(text);
  if (!seen) return false;
  const auto age = now - *seen;
  // Both ends count: an age of exactly 120 seconds is still recent. A time later than `now` has a
  // negative age and is not, so a node whose clock runs ahead shows as offline.
  return age >= std::chrono::microseconds(0) && age <= kRecentWindow;
}

// Takes an optional sign and decimal or 0x digits, with blanks around them: " +0x1F " gives 31. An
// empty text, a lone sign or a bare "0x" gives nothing.
std::optional<long long> parseLenientInt(const QString& text) {
  const QString t = trimText(text);
  qsizetype pos = 0;
  bool negative = false;
  if (at(t, pos, u'+') || at(t, pos, u'-')) negative = t[pos++] == u'-';
  int base = 10;
  if (at(t, pos, u'0') && (at(t, pos + 1, u'x') || at(t, pos + 1, u'X'))) {
    base = 16;
    pos += 2;
  }
  if (pos == t.size()) return std::nullopt;
  constexpr long long kCap = 1LL << 40;  // far outside any address part; stops overflow
  long long value = 0;
  for (; pos < t.size(); ++pos) {
    const char16_t c = t[pos].unicode();
    int digit;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    else return std::nullopt;
    // Capping at each digit keeps the next multiplication within range however long the text is;
    // the capped result still fails the 255 test in isMeshHost.
    value = std::min(kCap, value * base + digit);
  }
  return negative ? -value : value;
}

// Expects lower-case input, since capitals would be replaced like any other character. Each run of
// others becomes one hyphen, and none at the start: "my phone!!2" gives "my-phone-2".
QString sanitizeDNSLabel(const QString& label) {
  QString out;
  out.reserve(label.size());
  bool lastWasHyphen = false;
  for (const QChar c : label) {
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
      out.append(c);
      lastWasHyphen = false;
    } else {
      if (!out.isEmpty() && !lastWasHyphen) out.append(u'-');
      lastWasHyphen = true;
    }
  }
  // Only a trailing hyphen can remain: none is ever written first.
  while (out.endsWith(u'-')) out.chop(1);
  return out;
}

// Labels that end up empty are dropped, so doubled or outer dots vanish: "Ana's Mac..home" gives
// "ana-s-mac.home".
QString normalizeDNSHost(const QString& text) {
  QStringList labels;
  for (const QString& part : trimText(text).toLower().split(u'.')) {
    QString label = sanitizeDNSLabel(part);
    if (!label.isEmpty()) labels.append(std::move(label));
  }
  return labels.join(u'.');
}

// Adds the mesh suffix unless the host already ends with it: "laptop" gives
// "laptop.mesh.internal".
QString meshDNSName(const QString& text) {
  if (text == kMissing) return kMissing;
  const QString host = normalizeDNSHost(text);
  if (host.isEmpty()) return kMissing;
  return host.endsWith(kDottedMeshSuffix) ? host : host + u'.' + kMeshSuffix;
}

QString normalizeDNSName(const QString& text) {
  QString t = trimText(text).toLower();
  if (t.isEmpty() || t == kMissing) return kMissing;
  // Drops the final dot of a fully qualified name; with it, the suffix test below would not match.
  if (t.endsWith(u'.')) t.chop(1);
  // The suffix is taken off before cleaning so that a name with nothing in front of it, such as
  // ".mesh.internal", is seen to be missing instead of being treated as a host.
  if (t.endsWith(kDottedMeshSuffix)) {
    const QString host = normalizeDNSHost(t.chopped(kDottedMeshSuffix.size()));
    return host.isEmpty() ? kMissing : host + u'.' + kMeshSuffix;
  }
  return meshDNSName(t);
}

}  // namespace detail

}  // namespace tarnel
