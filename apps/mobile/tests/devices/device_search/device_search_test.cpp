// Finding devices: which fields are searched, case and accents, and the highlighted text.
#include <gtest/gtest.h>

#include "devices/device_search.h"

namespace tarnel {
namespace {

MeshDevice device(const char* name, const char* ip, const char* dns, const char* os, const char* version) {
  return MeshDevice(QStringLiteral("n1"), QString::fromUtf8(name), QString::fromLatin1(ip),
                    QString::fromLatin1(dns), true, true, QString::fromLatin1(os),
                    QString::fromUtf8(version), std::nullopt);
}

TEST(DeviceSearch, MatchesEachShownFieldIgnoringCaseAndAccents) {
  const MeshDevice studio = device("Estación-Ñandú", "100.88.3.17", "studio.mesh.internal", "macOS", "14.5");
  const struct {
    const char* query;
    bool found;
  } cases[] = {
      {"estacion", true},        // accents dropped from the name
      {"ESTACIÓN", true},        // and from the query, any case
      {"ñandu", true},
      {"nandu", true},
      {"100.88.3", true},        // the address
      {"studio.mesh", true},     // the DNS name
      {"macos", true},           // the system label
      {"macOS 14.5", true},      // label and version together, as the row shows them
      {"14.5", true},            // the version
      {"linux", false},
      {"17\nstudio", false},     // never across two fields
      {"   ", true},             // only white space finds everything
      {"", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DeviceSearch(QString::fromUtf8(c.query)).matches(studio), c.found) << c.query;
  }
}

TEST(DeviceSearch, FoldsTextOutsideTheLatinScriptToo) {
  EXPECT_EQ(searchFolded(QStringLiteral("Ärger ΣΊΣΥΦΟΣ")), QStringLiteral("arger σισυφοσ"));
  EXPECT_TRUE(DeviceSearch(QStringLiteral("σίσυφος")).matches(device("ΣΊΣΥΦΟΣ", "-", "-", "", "")));
}

TEST(DeviceSearch, HighlightsEveryMatchOnTheOriginalCharacters) {
  const struct {
    const char* query;
    const char* text;
    const char* shown;
  } cases[] = {
      {"srv", "srv-a <srv>", "<b>srv</b>-a &lt;<b>srv</b>&gt;"},  // escaped, every match
      {"estacion", "Estación 2", "<b>Estación</b> 2"},            // accented original kept
      {"한", "대한민국", "대<b>한</b>민국"},                        // one letter decomposes to three
      {"e", "🙂e", "🙂<b>e</b>"},                                 // after a surrogate pair
      {"x", "abc", "abc"},
      {"", "a&b", "a&amp;b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DeviceSearch(QString::fromUtf8(c.query)).highlighted(QString::fromUtf8(c.text)),
              QString::fromUtf8(c.shown))
        << c.query << " in " << c.text;
  }
}

}  // namespace
}  // namespace tarnel
