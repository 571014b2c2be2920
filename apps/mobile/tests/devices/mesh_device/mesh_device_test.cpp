// The node record: alias keys, placeholders, addresses, DNS names, labels and last-seen times.
#include "devices/mesh_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace tarnel {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono;

// 2026-12-18T12:00:00Z, the "now" of every case.
const Instant kNow = Instant(sys_days(2026y / December / 18) + hours(12));

// Passes the fixed time on, because `online` is worked out from the last-seen time and "now"; with
// the real clock the results would change from run to run.
MeshDevice read(const char* json) { return MeshDevice::fromJson(Json::parse(json), kNow); }

// Id, name, address and DNS name fall back to "-", but the system fields fall back to empty text,
// so the label stays empty and the subtitle is just the "-" of the address.
TEST(MeshDeviceFromJson, EmptyObjectGivesPlaceholders) {
  const MeshDevice d = read("{}");
  EXPECT_EQ(d, MeshDevice("-", "-", "-", "-", false, false, "", "", std::nullopt));
  EXPECT_EQ(d.subtitle(), "-");
  EXPECT_EQ(d.systemLabel(), "");
  EXPECT_EQ(d.icon(), DeviceIcon::devicesOther);
}

// A list in place of a record is read as an empty object; it does not throw.
TEST(MeshDeviceFromJson, NotAnObjectGivesPlaceholders) {
  EXPECT_EQ(MeshDevice::fromJson(Json::array({1, 2}), kNow), read("{}"));
}

TEST(MeshDeviceFromJson, AliasKeysAndTextForms) {
  struct Case {
    const char* json;
    QString id, name, ip, dnsName;
  };
  const Case cases[] = {
      {R"({"ID": "", "id": "n1"})", "n1", "n1", "-", "-"},
      {R"({"ID": 42, "id": "n1"})", "42", "42", "-", "-"},
      {R"({"id": 1.5})", "1.5", "1.5", "-", "-"},
      {R"({"id": true})", "true", "true", "-", "-"},
      {R"({"id": "n1", "Hostname": null, "hostname": "Box"})", "n1", "Box", "-",
       "box.mesh.internal"},
      {R"({"id": "n1", "Name": "", "name": "Web"})", "n1", "Web", "-", "web.mesh.internal"},
      // With no name key the name is the id, but no DNS name is made from it.
      {R"({"id": "n7"})", "n7", "n7", "-", "-"},
      // A single space qualifies, untrimmed.
      {R"({"Hostname": " "})", "-", " ", "-", "-"},
      {R"({"IPAddress": "  100.64.0.5/32 ", "ip": "100.64.0.9"})", "-", "-", "100.64.0.5", "-"},
      {R"({"ip_address": null, "IP": "100.64.0.6"})", "-", "-", "100.64.0.6", "-"},
      {R"({"ip": "/24"})", "-", "-", "-", "-"},
      {R"({"ip": " - "})", "-", "-", "-", "-"},
      {R"({"Hostname": "a", "DNSName": "", "dns_name": "B.mesh.internal", "dnsName": "c"})", "-",
       "a", "-", "b.mesh.internal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const MeshDevice d = read(c.json);
    EXPECT_EQ(d.id(), c.id);
    EXPECT_EQ(d.name(), c.name);
    EXPECT_EQ(d.ip(), c.ip);
    EXPECT_EQ(d.dnsName(), c.dnsName);
  }
}

TEST(MeshDeviceFromJson, OsFields) {
  // Both pairs start with a value that does not count, one empty and one null, so the second
  // spelling of each key supplies the text.
  const MeshDevice d = read(R"({"OS": "", "os": "Linux", "OSVersion": null, "os_version": "12"})");
  EXPECT_EQ(d.os(), "Linux");
  EXPECT_EQ(d.osVersion(), "12");
  EXPECT_EQ(read(R"({"osVersion": "14.5"})").osVersion(), "14.5");
}

// Just JSON booleans count: the text "true" and the number 1 are passed over, not converted. The
// first boolean found is final, so a false under "Approved" is not overruled by a true under
// "approved". With no boolean at all the device is not approved.
TEST(MeshDeviceFromJson, ApprovedTakesTheFirstBoolean) {
  EXPECT_FALSE(read(R"({"Approved": "true"})").approved());
  EXPECT_FALSE(read(R"({"Approved": 1, "approved": "yes"})").approved());
  EXPECT_FALSE(read(R"({"Approved": false, "approved": true})").approved());
  EXPECT_TRUE(read(R"({"Approved": "true", "approved": true})").approved());
}

TEST(MeshDeviceFromJson, LastSeenAndOnline) {
  struct Case {
    const char* json;
    bool online;
    std::optional<Instant> lastSeen;
  };
  // A device is online when it was seen from 0 to 120 seconds before "now", both ends included:
  // 121 seconds is too old, and one microsecond in the future is refused as well. With an offset,
  // 13:59:30+02:00 is 11:59:30 UTC, 30 seconds ago. An unreadable text such as "yesterday" still
  // counts as the value, so "last_seen" is not tried; a null does let it be tried.
  const Case cases[] = {
      {R"({"LastSeen": "2026-12-18T11:58:00Z"})", true, kNow - seconds(120)},
      {R"({"last_seen": "2026-12-18T11:57:59Z"})", false, kNow - seconds(121)},
      {R"({"LastSeen": "2026-12-18T12:00:00.000001Z"})", false, kNow + microseconds(1)},
      {R"({"LastSeen": "2026-12-18T12:00:00Z"})", true, kNow},
      {R"({"LastSeen": "2026-12-18T13:59:30+02:00"})", true, kNow - seconds(30)},
      {R"({"LastSeen": "-"})", false, std::nullopt},
      {R"({"LastSeen": "yesterday", "last_seen": "2026-12-18T11:59:00Z"})", false, std::nullopt},
      {R"({"LastSeen": null, "last_seen": "2026-12-18T11:59:00Z"})", true, kNow - seconds(60)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const MeshDevice d = read(c.json);
    EXPECT_EQ(d.online(), c.online);
    EXPECT_EQ(d.lastSeen(), c.lastSeen);
  }
}

TEST(MeshDeviceIso, ReadsTheListedForms) {
  const Instant base = Instant(sys_days(2024y / May / 1) + hours(10) + minutes(20));
  // The date and time may be separated by a space, seconds may be missing, and the fraction may
  // follow a comma. Digits beyond microseconds are cut, not rounded: .123456789 becomes 123456. An
  // offset is subtracted, so 08:50-0130 is 08:50 plus 1:30, which is 10:20 UTC.
  const std::pair<const char*, Instant> cases[] = {
      {"2024-05-01T10:20Z", base},
      {"2024-05-01 10:20:30Z", base + seconds(30)},
      {"2024-05-01T10:20:30.5Z", base + seconds(30) + milliseconds(500)},
      {"2024-05-01T10:20:30,123456789Z", base + seconds(30) + microseconds(123456)},
      {"2024-05-01T12:20:00+02:00", base},
      {"2024-05-01T08:50-0130", base},
      {"2024-05-01T10:20:00z", base},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(detail::parseIsoInstant(QString::fromLatin1(text)), expected);
  }
}

// The whole text has to fit, so a leading blank or trailing letters are refused, and so are dates
// that do not exist, such as 30 February, hour 24, minute 60, a point without digits after it and
// fields with too few digits.
TEST(MeshDeviceIso, RejectsOtherTexts) {
  for (const char* text : {"", "-", "2024-13-01", "2024-02-30", "2024-05-01T24:00", "2024-05-01T10",
                           "2024-05-01T10:60", "2024-05-01T10:20:30.", "2024-05-01X10:20",
                           "2024-05-01T10:20:30Zjunk", "24-05-01", "2024-5-1", " 2024-05-01",
                           "2024-05-01T10:20+2"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(detail::parseIsoInstant(QString::fromLatin1(text)), std::nullopt);
  }
}

// The machine's time zone for one test.
class LocalZone {
 public:
  explicit LocalZone(const char* zone) {
    // Copied into a string before setenv(), which may invalidate the pointer that getenv()
    // returned.
    if (const char* saved = std::getenv("TZ")) previous_ = saved;
    setenv("TZ", zone, 1);
    // The C library keeps its own reading of TZ; tzset() makes it take the new value.
    tzset();
  }
  // Puts the zone back even when an assertion leaves the test early. The variable belongs to the
  // whole process, so a zone left behind would reach the tests that follow.
  ~LocalZone() {
    if (previous_) setenv("TZ", previous_->c_str(), 1); else unsetenv("TZ");
    tzset();
  }

 private:
  // Empty when TZ was not set at all. That differs from a TZ set to empty text, so the destructor
  // removes the variable in the first case and restores it in the second.
  std::optional<std::string> previous_;
};

TEST(MeshDeviceIso, NoZoneMeansLocalTime) {
  const LocalZone zone("XYZ-3");  // three hours east of UTC, no daylight saving
  // In a POSIX zone text the sign is reversed, so "XYZ-3" is ahead of UTC and the local 10:20 is
  // 07:20 UTC.
  const Instant base = Instant(sys_days(2024y / May / 1) + hours(7) + minutes(20));
  EXPECT_EQ(detail::parseIsoInstant("2024-05-01T10:20:30.25"),
            base + seconds(30) + milliseconds(250));
  // A date alone means local midnight, which is 21:00 UTC on the day before.
  EXPECT_EQ(detail::parseIsoInstant("2024-05-01"), Instant(sys_days(2024y / April / 30) + hours(21)));
}

// Madrid moved its clocks from 02:00 to 03:00 on 30 March 2025 and back from 03:00 to 02:00
// on 26 October: a skipped time is read shifted forward by the gap.
TEST(MeshDeviceIso, LocalTimesAroundDaylightSavingChanges) {
  const LocalZone zone("Europe/Madrid");
  const sys_days spring = sys_days(2025y / March / 30);
  // The change comes at 01:00 UTC, when the offset goes from one hour to two. The local 02:30 does
  // not exist that day; moved forward by the hour it becomes 03:30, so both texts give 01:30 UTC.
  // The July row checks plain summer time: 12:00 local is 10:00 UTC.
  const struct {
    const char* text;
    Instant utc;
  } cases[] = {
      {"2025-03-30T01:59:59", Instant(spring + minutes(59) + seconds(59))},
      {"2025-03-30T02:00:00", Instant(spring + hours(1))},
      {"2025-03-30T02:30:00", Instant(spring + hours(1) + minutes(30))},
      {"2025-03-30T02:30:00.5", Instant(spring + hours(1) + minutes(30) + milliseconds(500))},
      {"2025-03-30T03:30:00", Instant(spring + hours(1) + minutes(30))},
      {"2025-07-01T12:00:00", Instant(sys_days(2025y / July / 1) + hours(10))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(detail::parseIsoInstant(c.text), c.utc);
  }
  // A time of the repeated hour is one of its two readings.
  const auto repeated = detail::parseIsoInstant("2025-10-26T02:30:00");
  // On that day 02:30 happens first at 00:30 UTC, still in summer time, and again at 01:30 UTC.
  // Either is accepted, because the text does not say which one is meant.
  const sys_days autumn = sys_days(2025y / October / 26);
  // Stops the test here if nothing was read, since the next check dereferences the value.
  ASSERT_TRUE(repeated);
  EXPECT_TRUE(*repeated == Instant(autumn + minutes(30)) ||
              *repeated == Instant(autumn + hours(1) + minutes(30)));
}

TEST(MeshDeviceDns, NamesFromHostNameOrDnsKey) {
  struct Case {
    const char* key;
    QString input, dnsName;
  };
  // A character outside a-z and 0-9 becomes a hyphen, and hyphens at the ends of a label are
  // dropped: "Éter 2" gives "ter-2". Under the DNS key dots separate labels, empty labels vanish,
  // and the suffix is added unless it is already there in any case. The suffix needs its leading
  // dot to be recognised, so a bare "mesh.internal" is taken as a name and gets it again, while
  // ".mesh.internal" has no name left and gives "-".
  const Case cases[] = {
      {"Hostname", "My Laptop", "my-laptop.mesh.internal"},
      {"Hostname", "Sala de Música", "sala-de-m-sica.mesh.internal"},
      {"Hostname", "Éter 2", "ter-2.mesh.internal"},
      {"DNSName", "Laptop.Mesh.Internal.", "laptop.mesh.internal"},
      {"DNSName", "web_01.office", "web-01.office.mesh.internal"},
      {"DNSName", "mesh.internal", "mesh.internal.mesh.internal"},
      {"DNSName", "---", "-"},
      {"DNSName", "a..b", "a.b.mesh.internal"},
      {"DNSName", "\u3000\uFEFFHost.\n", "host.mesh.internal"},
      {"DNSName", ".mesh.internal", "-"},
      {"DNSName", " Web.MESH.internal ", "web.mesh.internal"},
      {"DNSName", "Café.Mesh.Internal", "caf.mesh.internal"},
      // a long s is lower case already, and no s of the suffix
      {"DNSName", "x.me\u017Fh.internal", "x.me-h.internal.mesh.internal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.toStdString());
    // The key comes from the row, so the same loop covers a name made from the host name and one
    // given directly.
    Json object;
    object[c.key] = c.input.toStdString();
    EXPECT_EQ(MeshDevice::fromJson(object, kNow).dnsName(), c.dnsName);
  }
}

TEST(MeshDeviceDns, LongLabelStaysWhole) {
  // DNS allows 63 bytes in a label; the helpers neither cut nor refuse a longer one.
  const QString label(100, u'a');
  EXPECT_EQ(detail::meshDNSName(label), label + ".mesh.internal");
  EXPECT_EQ(detail::normalizeDNSName(label + ".mesh.internal"), label + ".mesh.internal");
}

TEST(MeshDeviceDns, LabelHyphens) {
  EXPECT_EQ(detail::sanitizeDNSLabel("--a--B  b--"), "a-b");
  // The label helper returns empty text when no usable character is left; the "-" placeholder
  // comes from meshDNSName(), as the next check shows.
  EXPECT_EQ(detail::sanitizeDNSLabel("é"), "");
  EXPECT_EQ(detail::meshDNSName("-"), "-");
  // A name that already ends in the suffix does not get it twice.
  EXPECT_EQ(detail::meshDNSName("x.mesh.internal"), "x.mesh.internal");
}

TEST(MeshDeviceLabels, SystemLabelSubtitleAndIcon) {
  struct Case {
    QString os, version, label;
    DeviceIcon icon;
  };
  // The system is matched without regard to case and shown in its usual spelling, followed by the
  // version. Linux differs: a version there replaces the name, since it already names the
  // distribution. An unknown system shows its version alone, or nothing, and gets the general
  // icon.
  const Case cases[] = {
      {"Linux", "Ubuntu 24.04", "Ubuntu 24.04", DeviceIcon::dns},
      {"linux", "", "Linux", DeviceIcon::dns},
      {"macOS", "14.5", "macOS 14.5", DeviceIcon::laptopMac},
      {"darwin", "", "macOS", DeviceIcon::laptopMac},
      {"iOS", "17", "iOS 17", DeviceIcon::phoneIphone},
      {"iPadOS", "", "iPadOS", DeviceIcon::tabletMac},
      {"ANDROID", "14", "Android 14", DeviceIcon::phoneAndroid},
      {"Windows", "11", "Windows 11", DeviceIcon::desktopWindows},
      {"Plan9", "4", "4", DeviceIcon::devicesOther},
      {"Plan9", "", "", DeviceIcon::devicesOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.os.toStdString());
    const MeshDevice d("n", "n", "100.64.0.1", "-", false, false, c.os, c.version, std::nullopt);
    EXPECT_EQ(d.systemLabel(), c.label);
    EXPECT_EQ(d.icon(), c.icon);
    // The separator appears just when there is a label, so an unknown system leaves no dangling
    // dot after the address.
    EXPECT_EQ(d.subtitle(), c.label.isEmpty() ? "100.64.0.1" : "100.64.0.1  \u00B7  " + c.label);
  }
}

TEST(MeshDeviceHosts, IsMeshHost) {
  const std::pair<const char*, bool> cases[] = {
      {"100.64.0.0", true},       {"100.127.255.255", true}, {"100.100.1.2/10", true},
      {"100.63.255.255", false},  {"100.128.0.0", false},    {"10.0.0.1", false},
      {"192.168.1.1", false},     {"172.16.0.1", false},     {"100.64.1", false},
      {"100.64.1.256", false},    {"100.64.1.2.3", false},   {"-", false},
      {"", false},                {" 100 . 64 .0.1 ", true}, {"0x64.0x40.0.1", true},
      {"+100.64.-0.1", true},     {"100.64.0.-1", false},    {"100.64.0.1a", false},
      {"100.64..1", false},       {"100.64.0x.1", false},    {"100.64.0.99999999999999999999", false},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(MeshDevice::isMeshHost(QString::fromLatin1(text)), expected);
  }
}

TEST(MeshDeviceHosts, NormalizeMeshHost) {
  // What follows the slash is cut off, then blanks and a byte-order mark are removed from the
  // ends. If nothing is left the result is "-".
  EXPECT_EQ(MeshDevice::normalizeMeshHost("\uFEFF 100.64.0.1 / 24"), "100.64.0.1");
  EXPECT_EQ(MeshDevice::normalizeMeshHost("/24"), "-");
  EXPECT_EQ(MeshDevice::normalizeMeshHost("  "), "-");
  // Normalising does not check that the address lies in the mesh block or is IPv4; isMeshHost()
  // does that.
  EXPECT_EQ(MeshDevice::normalizeMeshHost("fd7a::1/128"), "fd7a::1");
}

TEST(MeshDeviceRecord, WithOnlineChangesOnlyOnline) {
  // Seen 60 seconds before "now", so the record starts out online. Turning it off and on again
  // therefore has to give back an equal record, which would fail if the copy lost another compared
  // field.
  const MeshDevice d = read(R"({"id": "n", "Hostname": "h", "LastSeen": "2026-12-18T11:59:00Z"})");
  const MeshDevice copy = d.withOnline(false);
  EXPECT_FALSE(copy.online());
  EXPECT_EQ(copy.withOnline(true), d);
}

}  // namespace
}  // namespace tarnel
