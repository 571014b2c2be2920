// The theme's fixed colours, the generated scheme, blending and the text-scale rules.
#include <gtest/gtest.h>

#include "ui/theme.h"

namespace tarnel {
namespace {

// Packs a colour as 0xAARRGGBB, so the tables can be written as hex numbers and the comparison is
// of 8-bit channels, alpha included.
QRgb rgba(const QColor& c) { return c.rgba(); }

TEST(Theme, SurfaceColoursAsDesigned) {
  const Superficies d = Superficies::oscuras(), l = Superficies::claras();
  // Each row holds the dark colour and its expected value, then the light pair. The leading name
  // is only printed when a check fails, to tell which colour is off.
  const std::vector<std::tuple<const char*, QColor, QRgb, QColor, QRgb>> rows = {
      {"page", d.page, 0xFF0B0F12, l.page, 0xFFF4F7F7},
      {"surface", d.surface, 0xFF161B20, l.surface, 0xFFFFFFFF},
      {"fill", d.fill, 0xFF1D242A, l.fill, 0xFFEEF3F3},
      {"navBar", d.navBar, 0xFF11171C, l.navBar, 0xFFFFFFFF},
      {"foreground", d.foreground, 0xFFF3F7F8, l.foreground, 0xFF0D1114},
      {"accent", d.accent, 0xFF74F2DF, l.accent, 0xFF0B6B63},
  };
  for (const auto& [name, dark, darkWant, light, lightWant] : rows) {
    EXPECT_EQ(rgba(dark), darkWant) << name;
    EXPECT_EQ(rgba(light), lightWant) << name;
  }
}

TEST(Theme, MeaningfulColoursAsDesigned) {
  const TarnelColors d = TarnelColors::dark(), l = TarnelColors::light();
  const std::vector<std::tuple<const char*, QColor, QRgb, QColor, QRgb>> rows = {
      {"muted", d.muted, 0xFF8B98A5, l.muted, 0xFF586267},
      {"success", d.success, 0xFF2ECC71, l.success, 0xFF1A7A42},
      {"pending", d.pending, 0xFFF1C40F, l.pending, 0xFF8A6D0B},
      {"caution", d.caution, 0xFFF39C12, l.caution, 0xFF9C5A08},
      {"danger", d.danger, 0xFFFF7B72, l.danger, 0xFFC0392B},
      {"info", d.info, 0xFF5DADE2, l.info, 0xFF1A6FA3},
      {"tile", d.tile, 0xFF10161A, l.tile, 0xFFEEF3F3},
      {"tileBorder", d.tileBorder, 0xFF27313A, l.tileBorder, 0xFFD2DCDB},
      {"offline", d.offline, 0xFF6B7681, l.offline, 0xFF8A9499},
  };
  // EXPECT rather than ASSERT lets one run report each wrong colour instead of stopping at the
  // first.
  for (const auto& [name, dark, darkWant, light, lightWant] : rows) {
    EXPECT_EQ(rgba(dark), darkWant) << name;
    EXPECT_EQ(rgba(light), lightWant) << name;
  }
  // Where no theme says otherwise, the dark set.
  EXPECT_EQ(TarnelColors{}, TarnelColors::dark());
}

// Values the pinned generator gives for the seed 0xFF16A085, tonal spot.
TEST(Theme, GeneratedSchemeOfTheSeed) {
  // Both schemes are built once and shared by the rows below, which list the light value first,
  // the reverse of the two tables above.
  const Tema light = construirTema(false), dark = construirTema(true);
  const std::vector<std::tuple<const char*, QRgb, QRgb>> rows = {
      {"primary", 0xFF0D6B58, 0xFF86D6BF},
      {"onPrimary", 0xFFFFFFFF, 0xFF00382D},
      {"primaryContainer", 0xFFA2F2DA, 0xFF005142},
      {"secondary", 0xFF4B635B, 0xFFB2CCC2},
      {"tertiary", 0xFF416277, 0xFFA9CBE3},
      {"error", 0xFFBA1A1A, 0xFFFFB4AB},
      {"onSurface", 0xFF171D1B, 0xFFDEE4E0},
      {"onSurfaceVariant", 0xFF3F4945, 0xFFBFC9C4},
      {"outline", 0xFF6F7975, 0xFF89938E},
  };
  for (const auto& [role, lightWant, darkWant] : rows) {
    // Stops at a role that is missing from the light scheme, since value() would otherwise hand
    // back a default colour and the failure would read as a wrong shade.
    ASSERT_TRUE(light.scheme.contains(role)) << role;
    EXPECT_EQ(rgba(light.scheme.value(role)), lightWant) << role;
    EXPECT_EQ(rgba(dark.scheme.value(role)), darkWant) << role;
  }
  // The scheme's surface is ours, not the generated one.
  EXPECT_EQ(rgba(light.scheme.value("surface")), 0xFFFFFFFFu);
  // The same value that the surface row of SurfaceColoursAsDesigned expects for dark.
  EXPECT_EQ(rgba(dark.scheme.value("surface")), 0xFF161B20u);
  EXPECT_FALSE(light.dark);
  EXPECT_TRUE(dark.dark);
  EXPECT_EQ(light.tono, TarnelColors::light());
  EXPECT_EQ(dark.superficies, Superficies::oscuras());
}

// Halfway from 0 to 255 is 127.5, and the expected 0x7F shows that the fraction is dropped rather
// than rounded up to 0x80. In the second pair red goes from 0x10 to 0x30 and blue from 0x30 to
// 0x10, so both meet at 0x20, while green is 0x20 at both ends and stays there.
TEST(Theme, LerpBlendsEveryChannel) {
  const QColor a = QColor::fromRgba(0x00000000), b = QColor::fromRgba(0xFFFFFFFF);
  EXPECT_EQ(rgba(lerpColor(a, b, 0.0)), 0x00000000u);
  EXPECT_EQ(rgba(lerpColor(a, b, 1.0)), 0xFFFFFFFFu);
  EXPECT_EQ(rgba(lerpColor(a, b, 0.5)), 0x7F7F7F7Fu);
  EXPECT_EQ(rgba(lerpColor(QColor::fromRgba(0xFF102030), QColor::fromRgba(0xFF302010), 0.5)),
            0xFF202020u);

  const TarnelColors d = TarnelColors::dark(), l = TarnelColors::light();
  // The ends must be exact: 0.0 gives back the receiver and 1.0 the argument, with no rounding
  // left over.
  EXPECT_EQ(d.lerp(l, 0.0), d);
  EXPECT_EQ(d.lerp(l, 1.0), l);
  const TarnelColors mid = d.lerp(l, 0.5);
  // The whole set must blend as lerpColor does for a single colour. The success checks also rule
  // out a result that merely snaps to one end.
  EXPECT_EQ(mid.danger, lerpColor(d.danger, l.danger, 0.5));
  EXPECT_EQ(mid.offline, lerpColor(d.offline, l.offline, 0.5));
  EXPECT_NE(mid.success, d.success);
  EXPECT_NE(mid.success, l.success);

  // Blending dark all the way to light must carry over both the generated scheme and the surfaces,
  // not just one of them.
  const Tema blended = construirTema(true).lerp(construirTema(false), 1.0);
  EXPECT_EQ(blended.scheme, construirTema(false).scheme);
  EXPECT_EQ(blended.superficies, Superficies::claras());
}

// The cases fix the steps: one extra line from a scale of 1.25 and two from 1.6, never above
// maximo. At 1.7 with base 1 and maximo 2 the sum would be 3, so 2 is expected; at 1.3 with base 2
// it is 3. A scale below 1, such as 0.85, keeps the base.
TEST(Theme, LinesFollowTheTextScale) {
  struct Case {
    double escala;
    int base, maximo, want;
  };
  for (const Case c : {Case{1.0, 1, 3, 1}, Case{1.24, 1, 3, 1}, Case{1.25, 1, 3, 2},
                       Case{1.59, 1, 3, 2}, Case{1.6, 1, 3, 3}, Case{2.0, 1, 3, 3},
                       Case{1.3, 1, 2, 2}, Case{1.7, 1, 2, 2}, Case{0.85, 1, 2, 1},
                       Case{1.3, 2, 4, 3}}) {
    EXPECT_EQ(detail::lineasSegunEscala(c.escala, c.base, c.maximo), c.want)
        << c.escala << " " << c.base << " " << c.maximo;
  }
}

}  // namespace
}  // namespace tarnel
