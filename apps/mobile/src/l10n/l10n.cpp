/*
 * Chooses the interface language and turns Spanish source texts into it. The language is settled
 * once, by setLang() or the first lang() call, and kept for the process. t() then returns the key
 * itself for Spanish or searches a hash built from the row table on first use, and f() fills the
 * placeholders in what t() returns.
 */
#include "l10n/l10n.h"

#include <QHash>
#include <QLocale>
#include <optional>

namespace tarnel {

namespace {

std::optional<AppLang> gLang;
QString gPlatformLocale;  // empty: the system's

struct Tables {
  QHash<QString, QString> ca;
  QHash<QString, QString> en;
};

const Tables& tables() {
  static const Tables built = [] {
    Tables t;
    const detail::Translation* rows = detail::translations();
    const int count = detail::translationCount();
    t.ca.reserve(count);
    t.en.reserve(count);
    for (int i = 0; i < count; ++i) {
      const QString key = QString::fromUtf16(rows[i].key);
      // insert() replaces an equal key, so the last of several rows with one key wins.
      t.ca.insert(key, QString::fromUtf16(rows[i].ca));
      t.en.insert(key, QString::fromUtf16(rows[i].en));
    }
    return t;
  }();
  return built;
}

}  // namespace

QHash<QString, QString> detail::translationMap(AppLang lang) {
  switch (lang) {
    case AppLang::ca: return tables().ca;
    case AppLang::en: return tables().en;
    case AppLang::es: break;
  }
  return {};
}

AppLang L::lang() {
  if (!gLang) {
    gLang = fromPlatform(gPlatformLocale.isEmpty() ? QLocale::system().name() : gPlatformLocale);
  }
  return *gLang;
}

void L::setLang(AppLang lang) { gLang = lang; }

QString L::code(AppLang lang) {
  switch (lang) {
    case AppLang::ca: return QStringLiteral("ca");
    case AppLang::en: return QStringLiteral("en");
    case AppLang::es: break;
  }
  return QStringLiteral("es");
}

QString L::t(const QString& key) {
  const AppLang current = lang();
  if (current == AppLang::es) return key;
  const auto& map = current == AppLang::ca ? tables().ca : tables().en;
  const auto it = map.constFind(key);
  return it == map.constEnd() ? key : it.value();
}

QString L::f(const QString& key, const QStringList& args) {
  QString text = t(key);
  for (qsizetype i = 0; i < args.size(); ++i) {
    // Each pass also scans arguments already inserted: "{0}" with the arguments "{1}" and "x" ends
    // as "x".
    text.replace(QLatin1Char('{') + QString::number(i) + QLatin1Char('}'), args[i]);
  }
  return text;
}

AppLang L::fromPlatform(const QString& localeName) {
  // QLocale maps deprecated codes (iw, in, ji, ...) to their current ones.
  const QString language =
      QLocale::languageToCode(QLocale(localeName).language()).toLower();
  if (language == QLatin1String("ca")) return AppLang::ca;
  // Galician and Basque get Spanish instead of the English fallback: "gl" gives es, "fr" gives en.
  if (language == QLatin1String("es") || language == QLatin1String("gl") ||
      language == QLatin1String("eu"))
    return AppLang::es;
  return AppLang::en;
}

// Has no effect on lang() once gLang holds a value.
void L::setPlatformLocale(const QString& localeName) { gPlatformLocale = localeName; }

}  // namespace tarnel
