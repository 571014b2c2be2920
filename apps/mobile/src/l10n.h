// Interface texts in Spanish, Catalan and English. The Spanish source text is the key.
#pragma once

#include <QString>
#include <QStringList>

namespace tarnel {

enum class AppLang { es, ca, en };

class L {
 public:
  // The current interface language (process-wide).
  static AppLang lang();
  static void setLang(AppLang lang);
  static QString code(AppLang lang);  // "es", "ca", "en"

  // The text for the Spanish source text `key` in the current language; the key itself when
  // the table has no entry for it.
  static QString t(const QString& key);
  // t(key) with "{0}", "{1}", ... replaced by the arguments, in order.
  static QString f(const QString& key, const QStringList& args);

  // The language for a platform locale name such as "ca-ES" or "gl".
  static AppLang fromPlatform(const QString& localeName);
};

}  // namespace tarnel
