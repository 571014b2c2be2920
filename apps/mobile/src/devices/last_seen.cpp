#include "devices/last_seen.h"

#include <QDateTime>
#include <QLocale>
#include <chrono>

#include "l10n/l10n.h"

namespace tarnel {

namespace {

QLocale interfaceLocale() {
  switch (L::lang()) {
    case AppLang::ca: return QLocale(QLocale::Catalan, QLocale::Spain);
    case AppLang::en: return QLocale(QLocale::English, QLocale::UnitedStates);
    case AppLang::es: break;
  }
  return QLocale(QLocale::Spanish, QLocale::Spain);
}

}  // namespace

QString lastSeenText(const std::optional<Instant>& lastSeen, Instant now) {
  using namespace std::chrono;
  if (!lastSeen) return L::t(QStringLiteral("nunca"));
  // A time ahead of this machine's clock is as recent as can be.
  const auto ago = duration_cast<minutes>(now - *lastSeen);
  if (ago < minutes(1)) return L::t(QStringLiteral("hace un momento"));
  if (ago < hours(1)) return L::f(QStringLiteral("hace {0} min"), {QString::number(ago.count())});
  if (ago < hours(24)) {
    return L::f(QStringLiteral("hace {0} h"), {QString::number(duration_cast<hours>(ago).count())});
  }
  const auto ms = duration_cast<milliseconds>(lastSeen->time_since_epoch()).count();
  return interfaceLocale().toString(QDateTime::fromMSecsSinceEpoch(ms).toLocalTime(),
                                    QLocale::ShortFormat);
}

}  // namespace tarnel
