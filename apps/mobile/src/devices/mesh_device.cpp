#include "devices/mesh_device.h"

#include <QDateTime>
#include <simdjson.h>
#include <algorithm>
#include <array>
#include <cstdint>

namespace tarnel {

bool detail::isBlank(QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; }

namespace {

using detail::isBlank;
using Json = nlohmann::ordered_json;

const QString kMissing = QStringLiteral("-");
const QString kDottedMeshSuffix = QStringLiteral(".mesh.internal");

constexpr std::chrono::microseconds kRecentWindow = std::chrono::seconds(120);

QStringView trimView(QStringView text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.sliced(begin, end - begin);
}

bool isAscii(QStringView text) {
  for (const QChar c : text) {
    if (c.unicode() >= 0x80) return false;
  }
  return true;
}

QChar asciiLower(QChar c) { return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + (u'a' - u'A')) : c; }

// The readers below take UTF-16 text and, for the service's values, UTF-8 bytes as they are
// (what they accept is ASCII). A position past the end reads as no character (0).
std::size_t lengthOf(QStringView text) { return static_cast<std::size_t>(text.size()); }
std::size_t lengthOf(std::string_view text) { return text.size(); }
char16_t unitAt(QStringView text, std::size_t pos) {
  return pos < lengthOf(text) ? text[static_cast<qsizetype>(pos)].unicode() : 0;
}
char16_t unitAt(std::string_view text, std::size_t pos) {
  return pos < text.size() ? static_cast<unsigned char>(text[pos]) : 0;
}

template <class Text>
bool at(const Text& text, std::size_t pos, char16_t c) {
  return pos < lengthOf(text) && unitAt(text, pos) == c;
}

bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads `count` decimal digits at `pos`, advancing it.
template <class Text>
std::optional<int> readDigits(const Text& text, std::size_t& pos, int count) {
  int value = 0;
  for (int i = 0; i < count; ++i, ++pos) {
    const char16_t c = unitAt(text, pos);
    if (!isAsciiDigit(c)) return std::nullopt;
    value = value * 10 + (c - u'0');
  }
  return value;
}

// How far back a time in a daylight-saving gap looks for the offset before the gap: the longest
// gaps on record skipped a whole day.
constexpr std::chrono::seconds kGapSearchStep{30 * 60};
constexpr int kGapSearchSteps = 50;

// An ISO 8601 date, optionally followed by "T" or a space and a time (hours and minutes,
// optional seconds and fraction), optionally followed by "Z" or an offset; the whole text.
// No zone means this machine's local time. Fractions are honoured to the microsecond.
template <class Text>
std::optional<Instant> readIsoInstant(const Text& text) {
  using namespace std::chrono;
  std::size_t pos = 0;
  const auto y = readDigits(text, pos, 4);
  if (!y || !at(text, pos++, u'-')) return std::nullopt;
  const auto mo = readDigits(text, pos, 2);
  if (!mo || !at(text, pos++, u'-')) return std::nullopt;
  const auto d = readDigits(text, pos, 2);
  if (!d) return std::nullopt;
  const year_month_day date{year(*y), month(static_cast<unsigned>(*mo)),
                            day(static_cast<unsigned>(*d))};
  if (!date.ok()) return std::nullopt;

  int hour = 0, minute = 0, second = 0;
  microseconds fraction{0};
  std::optional<minutes> offset;  // nothing: local time
  if (pos < lengthOf(text)) {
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
      const auto sec = readDigits(text, pos, 2);
      if (!sec || *sec > 59) return std::nullopt;
      second = *sec;
      if (at(text, pos, u'.') || at(text, pos, u',')) {
        const std::size_t start = ++pos;
        long long micros = 0;
        for (; isAsciiDigit(unitAt(text, pos)) && pos < lengthOf(text); ++pos) {
          if (pos - start < 6) micros = micros * 10 + (unitAt(text, pos) - u'0');
        }
        if (pos == start) return std::nullopt;
        for (std::size_t digits = pos - start; digits < 6; ++digits) micros *= 10;
        fraction = microseconds(micros);
      }
    }
    if (at(text, pos, u'Z') || at(text, pos, u'z')) {
      ++pos;
      offset = minutes(0);
    } else if (at(text, pos, u'+') || at(text, pos, u'-')) {
      const int sign = at(text, pos++, u'-') ? -1 : 1;
      const auto oh = readDigits(text, pos, 2);
      if (!oh) return std::nullopt;
      if (at(text, pos, u':')) ++pos;
      const auto om = readDigits(text, pos, 2);
      if (!om || *oh > 23 || *om > 59) return std::nullopt;
      offset = minutes(sign * (*oh * 60 + *om));
    }
    if (pos != lengthOf(text)) return std::nullopt;
  }

  if (offset) {
    const sys_seconds utc = sys_days(date) + hours(hour) + minutes(minute) + seconds(second) - *offset;
    return Instant(utc) + fraction;
  }
  const QDate localDate(*y, *mo, *d);
  const QTime localTime(hour, minute, second);
  const QDateTime local(localDate, localTime, Qt::LocalTime);
  if (local.isValid()) return Instant(milliseconds(local.toMSecsSinceEpoch())) + fraction;
  // A wall-clock time skipped by a forward change (daylight saving) is read with the offset in
  // force just before the change, which moves it forward by the gap's length.
  const sys_seconds asUtc = sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
  const QDateTime wall(localDate, localTime, Qt::UTC);
  for (int step = 1; step <= kGapSearchSteps; ++step) {
    const QDateTime before = wall.addSecs(-step * kGapSearchStep.count());
    const QDateTime earlier(before.date(), before.time(), Qt::LocalTime);
    if (earlier.isValid()) return Instant(asUtc - seconds(earlier.offsetFromUtc())) + fraction;
  }
  return std::nullopt;
}

// Seen at most two minutes before `now`, and not after it.
bool seenWithin(const std::optional<Instant>& seen, Instant now) {
  if (!seen) return false;
  const auto age = now - *seen;
  return age >= std::chrono::microseconds(0) && age <= kRecentWindow;
}

struct OsKind {
  const char16_t* lowerName;
  const char* label;
  DeviceIcon icon;
};

constexpr std::array<OsKind, 7> kOsKinds{{
    {u"ios", "iOS", DeviceIcon::phoneIphone},
    {u"ipados", "iPadOS", DeviceIcon::tabletMac},
    {u"darwin", "macOS", DeviceIcon::laptopMac},
    {u"macos", "macOS", DeviceIcon::laptopMac},
    {u"android", "Android", DeviceIcon::phoneAndroid},
    {u"windows", "Windows", DeviceIcon::desktopWindows},
    {u"linux", "Linux", DeviceIcon::dns},
}};

const OsKind* osKind(const QString& os) {
  const QString lower = detail::lowerCase(os);
  for (const OsKind& kind : kOsKinds) {
    if (lower == QStringView(kind.lowerName)) return &kind;
  }
  return nullptr;
}

// Writes DNS labels into a buffer: a-z and 0-9 are kept, every run of other characters becomes
// one hyphen, none at either end. With a separator, each label that is not empty is joined to
// the previous ones by it; empty labels leave no trace. The buffer must hold one character per
// input character (hyphens and separators never outnumber the characters they replace).
class DnsLabelWriter {
 public:
  explicit DnsLabelWriter(QChar* buffer, QChar separator = QChar())
      : begin_(buffer), end_(buffer), separator_(separator) {}

  void put(QChar c) {
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
      if (length_ == 0 && end_ != begin_ && !separator_.isNull()) *end_++ = separator_;
      *end_++ = c;
      ++length_;
      hyphen_ = false;
    } else if (length_ > 0 && !hyphen_) {
      *end_++ = u'-';
      ++length_;
      hyphen_ = true;
    }
  }

  // Ends the current label. It never starts with a hyphen; drop the trailing one.
  void finish() {
    if (hyphen_) --end_;
    length_ = 0;
    hyphen_ = false;
  }

  qsizetype size() const { return end_ - begin_; }

 private:
  QChar* begin_;
  QChar* end_;
  QChar separator_;
  qsizetype length_ = 0;
  bool hyphen_ = false;
};

// normalizeDNSHost over a view: ASCII capitals are folded on the way; other text is lower-cased
// first.
QString dnsHost(QStringView text) {
  QStringView source = trimView(text);
  QString lowered;
  if (!isAscii(source)) {
    lowered = source.toString().toLower();
    source = lowered;
  }
  QString out;
  out.reserve(source.size() + kDottedMeshSuffix.size());  // room for the suffix callers add
  out.resize(source.size());
  DnsLabelWriter writer(out.data(), u'.');
  for (const QChar c : source) {
    if (c == u'.') writer.finish();
    else writer.put(asciiLower(c));
  }
  writer.finish();
  out.truncate(writer.size());
  return out;
}

// meshDNSName over a view.
QString meshName(QStringView text) {
  if (text == kMissing) return kMissing;
  QString host = dnsHost(text);
  if (host.isEmpty()) return kMissing;
  if (!host.endsWith(kDottedMeshSuffix)) host.append(kDottedMeshSuffix);  // in the room reserved
  return host;
}

// The keys the record's rules read. A node's fields are sorted into a table by key in one pass,
// so that each of the rules' look-ups is one read of the table, whatever else the node holds.
constexpr std::array<std::string_view, 22> kNodeKeys = {
    "ID",       "id",        "Hostname", "hostname", "Name",      "name",       "IPAddress", "ip_address",
    "ip",       "IP",        "DNSName",  "dns_name", "dnsName",   "OS",         "os",        "OSVersion",
    "os_version", "osVersion", "Approved", "approved", "LastSeen", "last_seen"};

// A place for each of the keys above, from their length and ends (no two share one).
constexpr std::size_t kKeySlots = 64;
constexpr std::size_t keySlot(std::string_view key) {
  return (key.size() * 8 + static_cast<unsigned char>(key.front()) + 2 * static_cast<unsigned char>(key.back())) %
         kKeySlots;
}

// The index in kNodeKeys of the key at each place, or -1.
constexpr std::array<std::int8_t, kKeySlots> kSlotKeys = [] {
  std::array<std::int8_t, kKeySlots> places{};
  places.fill(-1);
  for (std::size_t i = 0; i < kNodeKeys.size(); ++i) places[keySlot(kNodeKeys[i])] = static_cast<std::int8_t>(i);
  return places;
}();

constexpr bool everyKeyPlaced() {
  for (std::size_t i = 0; i < kNodeKeys.size(); ++i) {
    if (kSlotKeys[keySlot(kNodeKeys[i])] != static_cast<std::int8_t>(i)) return false;
  }
  return true;
}
static_assert(everyKeyPlaced(), "two keys share a place: change keySlot");

// The index in kNodeKeys of `name`, or -1 for any other key. (Comparing the few bytes in place
// is several times faster than a call to compare them.)
int nodeKeyIndex(std::string_view name) {
  if (name.empty()) return -1;
  const int index = kSlotKeys[keySlot(name)];
  if (index < 0) return -1;
  const std::string_view key = kNodeKeys[static_cast<std::size_t>(index)];
  if (key.size() != name.size()) return -1;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (key[i] != name[i]) return -1;
  }
  return index;
}

// A node's values under the keys the rules read; a later field of the same key replaces an
// earlier one (the text reader keeps the last of equal keys).
template <class Value>
class NodeFields {
 public:
  void put(std::string_view key, Value value) {
    const int index = nodeKeyIndex(key);
    if (index < 0) return;
    values_[static_cast<std::size_t>(index)] = value;
    present_ |= 1U << index;
  }

  // `key` is one of kNodeKeys.
  std::optional<Value> find(std::string_view key) const {
    const int index = kSlotKeys[keySlot(key)];
    Q_ASSERT(index >= 0 && kNodeKeys[static_cast<std::size_t>(index)] == key);
    if ((present_ & (1U << index)) == 0) return std::nullopt;
    return values_[static_cast<std::size_t>(index)];
  }

 private:
  std::array<Value, kNodeKeys.size()> values_{};
  std::uint32_t present_ = 0;
};

// A node object as the rules below read it, over either reader's values: the value under a
// key (the last of equal keys, as the text reader keeps them) and what it holds.
class TextReaderNode {
 public:
  using Value = const Json*;

  explicit TextReaderNode(const Json& object) {
    if (!object.is_object()) return;
    for (const auto& [name, value] : object.get_ref<const Json::object_t&>()) fields_.put(name, &value);
  }

  std::optional<Value> find(std::string_view key) const { return fields_.find(key); }

  static bool isNull(Value value) { return value->is_null(); }
  static std::optional<std::string_view> string(Value value) {
    if (!value->is_string()) return std::nullopt;
    return std::string_view(value->get_ref<const std::string&>());
  }
  static std::optional<bool> boolean(Value value) {
    return value->is_boolean() ? std::optional<bool>(value->get<bool>()) : std::nullopt;
  }
  static std::optional<QString> textForm(Value value) {
    switch (value->type()) {
      case Json::value_t::string: return utf8(*string(value));
      case Json::value_t::boolean: return boolText(value->get<bool>());
      case Json::value_t::number_integer: return QString::number(value->get<std::int64_t>());
      case Json::value_t::number_unsigned: return QString::number(value->get<std::uint64_t>());
      default:  // fractions, and the rare list or map, in their JSON form
        return QString::fromStdString(value->dump());
    }
  }

  static std::optional<QString> repeatedText(Value value) { return textForm(value); }

  static QString utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }
  static QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
  }

 private:
  NodeFields<Value> fields_;
};

// The same over the fast reader's objects.
class FastReaderNode {
 public:
  using Value = simdjson::dom::element;

  FastReaderNode(const simdjson::dom::object& object, SharedTexts& texts) : texts_(texts) {
    for (const simdjson::dom::key_value_pair field : object) fields_.put(field.key, field.value);
  }

  std::optional<Value> find(std::string_view key) const { return fields_.find(key); }

  static bool isNull(Value value) { return value.is_null(); }
  static std::optional<std::string_view> string(Value value) {
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS) return std::nullopt;
    return text;
  }
  static std::optional<bool> boolean(Value value) {
    bool flag = false;
    if (value.get_bool().get(flag) != simdjson::SUCCESS) return std::nullopt;
    return flag;
  }
  // Nothing for a list or a map.
  static std::optional<QString> textForm(Value value) {
    switch (value.type()) {
      case simdjson::dom::element_type::STRING: return TextReaderNode::utf8(*string(value));
      case simdjson::dom::element_type::BOOL: return TextReaderNode::boolText(*boolean(value));
      case simdjson::dom::element_type::INT64: return QString::number(value.get_int64().value_unsafe());
      case simdjson::dom::element_type::UINT64: return QString::number(value.get_uint64().value_unsafe());
      case simdjson::dom::element_type::DOUBLE:  // as the text reader writes the same number
        return QString::fromStdString(Json(value.get_double().value_unsafe()).dump());
      default: return std::nullopt;
    }
  }
  // The text form of a value that many nodes hold alike.
  std::optional<QString> repeatedText(Value value) const {
    const std::optional<std::string_view> text = string(value);
    return text ? texts_.text(*text) : textForm(value);
  }

 private:
  NodeFields<Value> fields_;
  SharedTexts& texts_;
};

// The first value under `keys` that is present, not null and whose text form is not empty
// (only the empty JSON text has an empty text form).
template <class Node>
std::optional<typename Node::Value> firstQualifying(const Node& node,
                                                    std::initializer_list<std::string_view> keys) {
  for (const std::string_view key : keys) {
    const auto value = node.find(key);
    if (!value || Node::isNull(*value)) continue;
    if (const auto text = Node::string(*value); text && text->empty()) continue;
    return value;
  }
  return std::nullopt;
}

// The text form of the first qualifying value under `keys`, or "-"; nothing where the node has
// no text form for it.
template <class Node>
std::optional<QString> firstString(const Node& node, std::initializer_list<std::string_view> keys) {
  const auto value = firstQualifying(node, keys);
  return value ? Node::textForm(*value) : kMissing;
}

// The same for a value that many nodes hold alike.
template <class Node>
std::optional<QString> firstRepeatedString(const Node& node, std::initializer_list<std::string_view> keys) {
  const auto value = firstQualifying(node, keys);
  return value ? node.repeatedText(*value) : kMissing;
}

// The first JSON boolean under `keys`, or false.
template <class Node>
bool firstBool(const Node& node, std::initializer_list<std::string_view> keys) {
  for (const std::string_view key : keys) {
    const auto value = node.find(key);
    if (!value) continue;
    if (const std::optional<bool> flag = Node::boolean(*value)) return *flag;
  }
  return false;
}

// The bare address of `text` (normalizeMeshHost), cut in place when the text is not shared.
QString bareHost(QString text) {
  const QStringView host = detail::hostView(text);
  if (host.isNull()) return kMissing;
  if (host.size() == text.size()) return text;
  const qsizetype begin = host.data() - text.constData();
  text.truncate(begin + host.size());
  text.remove(0, begin);
  return text;
}

}  // namespace

QString SharedTexts::text(std::string_view utf8) {
  if (const auto known = texts_.find(utf8); known != texts_.end()) return known->second;
  QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  if (texts_.size() < kMaxTexts) texts_.emplace(utf8, text);
  return text;
}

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
    case DeviceIcon::dns: return QStringLiteral("dns_outlined");  // the server in outline
    case DeviceIcon::devicesOther: break;
  }
  return QStringLiteral("devices_other");
}

MeshDevice::MeshDevice(QString id, QString name, QString ip, QString dnsName, bool approved,
                       bool online, QString os, QString osVersion, std::optional<Instant> lastSeen)
    : id_(std::move(id)), name_(std::move(name)), ip_(std::move(ip)), dnsName_(std::move(dnsName)),
      approved_(approved), online_(online), os_(std::move(os)), osVersion_(std::move(osVersion)),
      lastSeen_(lastSeen) {}

namespace {

// The record's rules, over either reader's node objects; nothing when a value they read has
// no text form in the node's reader.
template <class Node>
std::optional<MeshDevice> readNode(const Node& node, Instant now) {
  using namespace detail;
  std::optional<QString> id = firstString(node, {"ID", "id"});
  const std::optional<QString> hostName = firstString(node, {"Hostname", "hostname", "Name", "name"});
  std::optional<QString> address = firstString(node, {"IPAddress", "ip_address", "ip", "IP"});
  const std::optional<QString> rawDns = firstString(node, {"DNSName", "dns_name", "dnsName"});
  std::optional<QString> os = firstRepeatedString(node, {"OS", "os"});
  std::optional<QString> osVersion = firstRepeatedString(node, {"OSVersion", "os_version", "osVersion"});
  if (!id || !hostName || !address || !rawDns || !os || !osVersion) return std::nullopt;
  QString name = *hostName == kMissing ? *id : *hostName;
  QString ip = bareHost(std::move(*address));  // cut in place, not in a copy
  QString dnsName = *rawDns == kMissing ? meshDNSName(*hostName) : normalizeDNSName(*rawDns);
  if (*os == kMissing) os->clear();
  if (*osVersion == kMissing) osVersion->clear();
  const bool approved = firstBool(node, {"Approved", "approved"});
  // Read from the JSON text itself: no other text form (a number, true, false) reads as a date.
  const auto seen = firstQualifying(node, {"LastSeen", "last_seen"});
  const std::optional<std::string_view> seenText = seen ? Node::string(*seen) : std::nullopt;
  const std::optional<Instant> lastSeen = seenText ? readIsoInstant(*seenText) : std::nullopt;
  const bool online = seenWithin(lastSeen, now);
  return MeshDevice(std::move(*id), std::move(name), std::move(ip), std::move(dnsName), approved,
                    online, std::move(*os), std::move(*osVersion), lastSeen);
}

}  // namespace

MeshDevice MeshDevice::fromJson(const Json& object, Instant now) {
  return *readNode(TextReaderNode(object), now);
}

std::optional<MeshDevice> MeshDevice::fromFastJson(const simdjson::dom::object& object, Instant now,
                                                   SharedTexts& texts) {
  return readNode(FastReaderNode(object, texts), now);
}

MeshDevice MeshDevice::withOnline(bool online) const {
  MeshDevice copy = *this;
  copy.online_ = online;
  return copy;
}

bool MeshDevice::onlineAt(Instant now) const { return seenWithin(lastSeen_, now); }

bool MeshDevice::sameButForSighting(const MeshDevice& other) const {
  MeshDevice copy = other;
  copy.online_ = online_;
  copy.lastSeen_ = lastSeen_;
  return copy == *this;
}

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

QString MeshDevice::normalizeMeshHost(const QString& text) { return bareHost(text); }

bool MeshDevice::isMeshHost(const QString& text) {
  const QStringView host = detail::hostView(text);
  return !host.isNull() && detail::isMeshAddress(host);
}

namespace detail {

QStringView hostView(QStringView text) {
  const QStringView trimmed = trimView(text);
  if (trimmed.isEmpty() || trimmed == kMissing) return {};
  const qsizetype slash = trimmed.indexOf(u'/');
  const QStringView host = slash < 0 ? trimmed : trimView(trimmed.first(slash));
  return host.isEmpty() ? QStringView() : host;
}

bool isMeshAddress(QStringView host) {
  std::array<long long, 4> numbers{};
  qsizetype begin = 0;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    qsizetype end = host.indexOf(u'.', begin);
    if ((end < 0) != (i + 1 == numbers.size())) return false;  // exactly four parts
    if (end < 0) end = host.size();
    const std::optional<long long> number = parseLenientInt(host.sliced(begin, end - begin));
    if (!number || *number < 0 || *number > 255) return false;
    numbers[i] = *number;
    begin = end + 1;
  }
  return numbers[0] == 100 && numbers[1] >= 64 && numbers[1] <= 127;
}

QString lowerCase(const QString& text) {
  if (!isAscii(text)) return text.toLower();
  const auto upper = std::find_if(text.begin(), text.end(), [](QChar c) { return asciiLower(c) != c; });
  if (upper == text.end()) return text;
  QString lower = text;
  for (QChar& c : lower) c = asciiLower(c);
  return lower;
}

bool lowerCaseContains(const QString& text, QLatin1StringView word) {
  if (!isAscii(text)) return text.toLower().contains(word);
  const qsizetype last = text.size() - word.size();
  for (qsizetype begin = 0; begin <= last; ++begin) {
    qsizetype i = 0;
    while (i < word.size() && asciiLower(text[begin + i]) == word[i]) ++i;
    if (i == word.size()) return true;
  }
  return false;
}

QString trimText(const QString& text) {
  const QStringView trimmed = trimView(text);
  return trimmed.size() == text.size() ? text : trimmed.toString();
}

std::optional<Instant> parseIsoInstant(const QString& text) { return readIsoInstant(QStringView(text)); }

bool recentlySeen(const QString& text, Instant now) {
  return text != kMissing && seenWithin(parseIsoInstant(text), now);
}

std::optional<long long> parseLenientInt(QStringView text) {
  const QStringView t = trimView(text);
  std::size_t pos = 0;
  bool negative = false;
  if (at(t, pos, u'+') || at(t, pos, u'-')) negative = at(t, pos++, u'-');
  int base = 10;
  if (at(t, pos, u'0') && (at(t, pos + 1, u'x') || at(t, pos + 1, u'X'))) {
    base = 16;
    pos += 2;
  }
  if (pos == lengthOf(t)) return std::nullopt;
  constexpr long long kCap = 1LL << 40;  // far outside any address part; stops overflow
  long long value = 0;
  for (; pos < lengthOf(t); ++pos) {
    const char16_t c = unitAt(t, pos);
    int digit;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    else return std::nullopt;
    value = std::min(kCap, value * base + digit);
  }
  return negative ? -value : value;
}

QString sanitizeDNSLabel(const QString& label) {
  QString out(label.size(), Qt::Uninitialized);
  DnsLabelWriter writer(out.data());
  for (const QChar c : label) writer.put(c);
  writer.finish();
  out.truncate(writer.size());
  return out;
}

QString normalizeDNSHost(const QString& text) { return dnsHost(text); }

QString meshDNSName(const QString& text) { return meshName(text); }

QString normalizeDNSName(const QString& text) {
  // The text lower-cased, as a view where that changes nothing but ASCII capitals: those are
  // folded as the host is written, and the suffix is compared without regard to them.
  QStringView t = trimView(text);
  const bool ascii = isAscii(t);
  QString lowered;
  if (!ascii) {
    lowered = t.toString().toLower();
    t = lowered;
  }
  if (t.isEmpty() || t == kMissing) return kMissing;
  if (t.endsWith(u'.')) t.chop(1);
  if (t.endsWith(kDottedMeshSuffix, ascii ? Qt::CaseInsensitive : Qt::CaseSensitive)) {
    t.chop(kDottedMeshSuffix.size());
    QString host = dnsHost(t);
    return host.isEmpty() ? kMissing : host.append(kDottedMeshSuffix);
  }
  return meshName(t);
}

}  // namespace detail

}  // namespace tarnel
