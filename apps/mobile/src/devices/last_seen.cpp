/*
 * Words a sighting's age in two stages: lastSeenStep picks a step and its count, and lastSeenText
 * turns these into interface-language text, going back to the sighting itself only for a date.
 */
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

LastSeenStep lastSeenStep(const std::optional<Instant>& lastSeen, Instant now) {
  using namespace std::chrono;
  if (!lastSeen) return {LastSeenStep::never, 0};
  // A time ahead of this machine's clock is as recent as can be.
  const auto ago = duration_cast<minutes>(now - *lastSeen);
  if (ago < minutes(1)) return {LastSeenStep::moment, 0};
  // The casts cut towards zero, so 59 min 59 s gives 59 minutes and 119 minutes give 1 hour; the
  // checks above keep either count from being 0.
  if (ago < hours(1)) return {LastSeenStep::minutes, ago.count()};
  if (ago < hours(24)) return {LastSeenStep::hours, duration_cast<hours>(ago).count()};
  // The date and time are the sighting's own: another sighting, another text.
  return {LastSeenStep::date, floor<minutes>(lastSeen->time_since_epoch()).count()};
}

QString lastSeenText(const std::optional<Instant>& lastSeen, Instant now) {
  const LastSeenStep step = lastSeenStep(lastSeen, now);
  switch (step.kind) {
    case LastSeenStep::never: return L::t(QStringLiteral("nunca"));
    case LastSeenStep::moment: return L::t(QStringLiteral("hace un momento"));
    case LastSeenStep::minutes: return L::f(QStringLiteral("hace {0} min"), {QString::number(step.count)});
    case LastSeenStep::hours: return L::f(QStringLiteral("hace {0} h"), {QString::number(step.count)});
    case LastSeenStep::date: break;
  }
  // Only the date step gets here, and lastSeenStep returns it only when lastSeen holds a value,
  // which the dereference relies on.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(lastSeen->time_since_epoch()).count();
  // The clock time is in this machine's zone, while the layout follows the interface language, not
  // the system locale.
  return interfaceLocale().toString(QDateTime::fromMSecsSinceEpoch(ms).toLocalTime(), QLocale::ShortFormat);
}

}  // namespace tarnel
