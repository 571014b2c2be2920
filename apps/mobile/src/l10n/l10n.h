// Interface texts in Spanish, Catalan and English. The Spanish source text is the key.
#pragma once

#include <QString>
#include <QHash>
#include <QStringList>

namespace tarnel {

// In this order: screens select texts by position.
enum class AppLang { es, ca, en };

class L {
 public:
  // The current interface language (process-wide). The first read takes it from the
  // platform's locale (fromPlatform); later changes of the locale are not followed.
  static AppLang lang();
  static void setLang(AppLang lang);
  static QString code(AppLang lang);  // "es", "ca", "en"

  // The text for the Spanish source text `key` in the current language; the key itself when
  // the table has no entry for exactly that key.
  static QString t(const QString& key);
  // t(key) with "{0}", "{1}", ... replaced by the arguments, one index after the other.
  static QString f(const QString& key, const QStringList& args);

  // The language for a locale name such as "ca-ES", "gl" or "iw_IL" (deprecated codes are
  // replaced by their current ones first).
  static AppLang fromPlatform(const QString& localeName);
  // The platform locale the first read of lang() uses; the system's locale until set.
  static void setPlatformLocale(const QString& localeName);
};

namespace detail {

struct Translation {
  const char16_t* key;
  const char16_t* ca;
  const char16_t* en;
};

// The whole table, in order; built into the program.
const Translation* translations();
int translationCount();

// The entries of one language (ca or en) as a key -> text map; empty for es.
QHash<QString, QString> translationMap(AppLang lang);

}  // namespace detail

}  // namespace tarnel
