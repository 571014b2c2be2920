// Lookup, placeholders, the platform's language and the table itself.
#include <gtest/gtest.h>

#include <QSet>

#include "l10n/l10n.h"

namespace tarnel {
namespace {

// Checks the app's text lookup: a source text is its own key, translated into Catalan or English
// by exact match and returned as it stands when nothing matches. The current language is static
// state shared by the tests, so each test that looks texts up sets it first, and the fixture puts
// Spanish back afterwards so that no test inherits another's choice. The table itself is checked
// through its per-language maps, which do not depend on the current language.
class L10nTest : public ::testing::Test {
 protected:
  void TearDown() override { L::setLang(AppLang::es); }
};

TEST_F(L10nTest, LooksUpExactKeysOnly) {
  const QString key = QStringLiteral("Email is required");
  L::setLang(AppLang::es);
  EXPECT_EQ(L::t(key), key);
  L::setLang(AppLang::ca);
  EXPECT_EQ(L::t(key), QStringLiteral("Cal un correu"));
  // A near miss is no match: a lower-case first letter, or the trailing space below, is enough to
  // get the text back untranslated.
  EXPECT_EQ(L::t(QStringLiteral("email is required")), QStringLiteral("email is required"));
  EXPECT_EQ(L::t(key + QLatin1Char(' ')), key + QLatin1Char(' '));
  L::setLang(AppLang::en);
  EXPECT_EQ(L::t(QStringLiteral("Listo para conectar")), QStringLiteral("Ready to connect"));
  // This message reads the same in all three languages, so a comparison with it holds whichever
  // one is set.
  const QString pinMismatch =
      QStringLiteral("El certificado del servidor no coincide con el TLS pin configurado.");
  for (AppLang lang : {AppLang::es, AppLang::ca, AppLang::en}) {
    L::setLang(lang);
    EXPECT_EQ(L::t(pinMismatch), pinMismatch);
  }
}

TEST_F(L10nTest, FillsPlaceholdersInIndexOrder) {
  L::setLang(AppLang::en);
  EXPECT_EQ(L::f(QStringLiteral("¿Quitar {0}?"), {QStringLiteral("laptop")}),
            QStringLiteral("Remove laptop?"));
  L::setLang(AppLang::ca);
  EXPECT_EQ(L::f(QStringLiteral("Copiado: {0}"), {QStringLiteral("SSH")}), QStringLiteral("Copiat: SSH"));
  // No values: the placeholder stays.
  EXPECT_EQ(L::f(QStringLiteral("{0} quitado"), {}), QStringLiteral("{0} tret"));

  // The first value turns "{0} / {1}" into "{1} / {1}", and the second then fills both places. A
  // value that looks like a later placeholder is therefore replaced too.
  L::setLang(AppLang::es);
  // Replacements run one after another on the growing text, values untranslated.
  EXPECT_EQ(L::f(QStringLiteral("{0} / {1}"), {QStringLiteral("{1}"), QStringLiteral("Cerrar")}),
            QStringLiteral("Cerrar / Cerrar"));
  // One value fills every {0}, while {1} has no value and stays in the text.
  EXPECT_EQ(L::f(QStringLiteral("{1} {0} {0}"), {QStringLiteral("a")}), QStringLiteral("{1} a a"));
}

TEST_F(L10nTest, LanguageFromPlatformLocale) {
  // Region and separator make no difference: ca-ES and ca_AD both give Catalan. Galician and
  // Basque go to Spanish, while Portuguese, French and the bare C locale go to English.
  const struct {
    const char* locale;
    AppLang lang;
  } cases[] = {
      {"ca", AppLang::ca},    {"ca-ES", AppLang::ca}, {"ca_AD", AppLang::ca},
      {"es", AppLang::es},    {"es-MX", AppLang::es}, {"gl-ES", AppLang::es},
      {"eu", AppLang::es},    {"pt-BR", AppLang::en}, {"pt", AppLang::en},
      {"en-GB", AppLang::en}, {"fr", AppLang::en},    {"C", AppLang::en},
      // Deprecated codes are read as their current ones (iw is Hebrew, he).
      {"iw-IL", AppLang::en}, {"in", AppLang::en},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(L::fromPlatform(QString::fromLatin1(c.locale)), c.lang) << c.locale;
  }
  EXPECT_EQ(L::code(AppLang::es), QStringLiteral("es"));
  EXPECT_EQ(L::code(AppLang::ca), QStringLiteral("ca"));
  EXPECT_EQ(L::code(AppLang::en), QStringLiteral("en"));
}

TEST_F(L10nTest, TableHasTheSameKeysInBothLanguages) {
  const auto ca = detail::translationMap(AppLang::ca);
  const auto en = detail::translationMap(AppLang::en);
  // The 148 texts the first screens were written with, and the later ones.
  ASSERT_GE(detail::translationCount(), 148);
  // A map holds a key once, so a repeated key would leave it smaller than the count.
  EXPECT_EQ(ca.size(), detail::translationCount());  // no key twice
  EXPECT_EQ(en.size(), detail::translationCount());
  EXPECT_EQ(QSet<QString>(ca.keyBegin(), ca.keyEnd()), QSet<QString>(en.keyBegin(), en.keyEnd()));
  // Spanish needs no entries, because lookup falls back to the key.
  EXPECT_TRUE(detail::translationMap(AppLang::es).isEmpty());

  // Lookup is exact, so a key spelled with the single character U+2026 would not match a caller
  // that types three dots. Stray spaces at either end would break a match in the same way.
  const QChar ellipsis(0x2026);
  for (auto it = en.cbegin(); it != en.cend(); ++it) {
    const QString& key = it.key();
    EXPECT_FALSE(key.contains(ellipsis)) << key.toStdString();
    EXPECT_EQ(key, key.trimmed()) << key.toStdString();
    EXPECT_FALSE(ca.value(key).isEmpty()) << key.toStdString();
    // A placeholder of the key survives translation.
    for (const QString& marker : {QStringLiteral("{0}"), QStringLiteral("{1}")}) {
      // Checked in both directions: a lost marker would drop the value, and an added one would
      // show up as literal braces.
      EXPECT_EQ(key.contains(marker), it.value().contains(marker)) << key.toStdString();
      EXPECT_EQ(key.contains(marker), ca.value(key).contains(marker)) << key.toStdString();
    }
  }
}

TEST_F(L10nTest, MakerLineReadsCorrectly) {
  const QString key = QStringLiteral("Un proyecto de quorvex");
  EXPECT_EQ(detail::translationMap(AppLang::en).value(key), QStringLiteral("A quorvex project"));
  EXPECT_EQ(detail::translationMap(AppLang::ca).value(key), QStringLiteral("Un projecte de quorvex"));
}

TEST_F(L10nTest, RelayRowKeepsTypographicApostrophe) {
  const QString key = QStringLiteral(
      "Relay está restringido por la política de esta red. En redes que impidan una conexión "
      "directa, la VPN puede no estar disponible.");
  // U+2019 is the curly apostrophe; a plain ' in either translation fails here.
  EXPECT_TRUE(detail::translationMap(AppLang::en).value(key).contains(QChar(0x2019)));
  EXPECT_TRUE(detail::translationMap(AppLang::ca).value(key).contains(QChar(0x2019)));
}

}  // namespace
}  // namespace tarnel
