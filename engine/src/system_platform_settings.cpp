/*
 * Keeps the dark mode, text scale and locale, and emits changed() when one of them differs.
 * Overrides from the environment are read once, in the constructor, and win over the system. On
 * Windows readSystem() asks the system each time; elsewhere it reads only the locale, while dark
 * mode and scale arrive over D-Bus, first as answers to two calls, then as change signals. Each
 * source fills a Values that starts from the current ones and passes it to apply(), so a source
 * that knows one value leaves the others alone.
 */
#include "system_platform_settings.h"

#include <QLocale>
#include <QtGlobal>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <QDBusConnection>
#  include <QDBusMessage>
#  include <QDBusPendingCall>
#  include <QDBusPendingCallWatcher>
#  include <QDBusReply>
#  include <QDBusVariant>
#endif

namespace tarnel::engine {

namespace detail {

#if !defined(_WIN32)
constexpr auto kPortalService = "org.freedesktop.portal.Desktop";
constexpr auto kPortalPath = "/org/freedesktop/portal/desktop";
constexpr auto kPortalSettings = "org.freedesktop.portal.Settings";
constexpr auto kAppearance = "org.freedesktop.appearance";
constexpr auto kColorScheme = "color-scheme";
// Text scaling comes from GNOME's own settings group, which not every desktop's portal offers;
// without it the scale stays as it was.
constexpr auto kInterface = "org.gnome.desktop.interface";
constexpr auto kTextScaling = "text-scaling-factor";

// The portal wraps values in one or two variants depending on its version.
QVariant unwrap(QVariant value) {
  // A loop copes with either depth: a number wrapped twice takes two rounds, a plain one none.
  while (value.metaType() == QMetaType::fromType<QDBusVariant>())
    value = qvariant_cast<QDBusVariant>(value).variant();
  return value;
}

// Sent without waiting; the answer is read once it has arrived.
std::optional<QDBusPendingCall> askPortal(const QString& group, const QString& key) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Without a session bus there is no call to wait for, and the setting keeps its value.
  if (!bus.isConnected()) return std::nullopt;
  QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                     kPortalSettings, QStringLiteral("Read"));
  call << group << key;
  return bus.asyncCall(call);
}

std::optional<QVariant> portalAnswer(const QDBusPendingCall& pending) {
  const QDBusMessage reply = pending.reply();
  // An error reply, such as for a key the portal does not have, counts as no answer and not as a
  // value of 0.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
    return std::nullopt;
  return unwrap(reply.arguments().constFirst());
}

// color-scheme: 0 no preference, 1 dark, 2 light.
bool isDarkScheme(const QVariant& value) { return value.toUInt() == 1; }
#endif

#if defined(_WIN32)
std::optional<DWORD> readUserDword(const wchar_t* key, const wchar_t* name) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  // The flag refuses a value of another registry type, which then counts as missing.
  if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return value;
}
#endif

std::optional<double> positiveNumber(const QByteArray& text) {
  bool ok = false;
  const double value = text.toDouble(&ok);
  // Written as !(value > 0) so that NaN is refused too; value <= 0 would let it pass. "1.25" gives
  // 1.25, while "0", "-1" and an unset variable give no override.
  if (!ok || !(value > 0)) return std::nullopt;
  return value;
}

}  // namespace detail

SystemPlatformSettings::SystemPlatformSettings(QObject* parent) : PlatformSettings(parent) {
  const QByteArray scheme = qgetenv("TARNEL_COLOR_SCHEME").trimmed().toLower();
  // Anything but these two words, or no variable at all, leaves the choice to the system.
  if (scheme == "dark") darkOverride_ = true;
  if (scheme == "light") darkOverride_ = false;
  textScaleOverride_ = detail::positiveNumber(qgetenv("TARNEL_TEXT_SCALE"));
  localeOverride_ = qEnvironmentVariable("TARNEL_LOCALE").trimmed();

#if !defined(_WIN32)
  // Subscribed before the values are asked for, so that a change made in between is not lost. With
  // both values overridden the bus is not needed.
  if (!darkOverride_ || !textScaleOverride_) {
    QDBusConnection::sessionBus().connect(
        detail::kPortalService, detail::kPortalPath, detail::kPortalSettings,
        QStringLiteral("SettingChanged"), this,
        SLOT(portalSettingChanged(QDBusMessage)));
  }
  if (!darkOverride_) schemeCall_ = detail::askPortal(detail::kAppearance, detail::kColorScheme);
  if (!textScaleOverride_) scaleCall_ = detail::askPortal(detail::kInterface, detail::kTextScaling);
  for (const auto* call : {&schemeCall_, &scaleCall_}) {
    if (!*call) continue;
    auto* watcher = new QDBusPendingCallWatcher(**call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
      // Deleted later because this runs inside the watcher's own signal.
      watcher->deleteLater();
      takeArrivedAnswers();
    });
  }
#endif
  // Stored directly and not through apply(), so construction emits no changed().
  const Values values = readSystem();
  dark_ = values.dark;
  textScale_ = values.textScale;
  localeName_ = values.localeName;
}

SystemPlatformSettings::Values SystemPlatformSettings::readSystem() const {
  // On Linux the portal's values come with its answers and its change signal.
  Values values{dark_, textScale_, localeName_};
#if defined(_WIN32)
  if (!darkOverride_) {
    const auto light = detail::readUserDword(
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
        L"AppsUseLightTheme");
    // 0 means dark; a missing value counts as light.
    values.dark = light && *light == 0;
  }
  if (!textScaleOverride_) {
    // Percent, 100 to 225, from Settings > Accessibility > Text size.
    const auto percent =
        detail::readUserDword(L"Software\\Microsoft\\Accessibility", L"TextScaleFactor");
    // 150 becomes 1.5; a missing value or one below 100 keeps the current scale.
    if (percent && *percent >= 100) values.textScale = *percent / 100.0;
  }
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  // The call returns 0 on failure, and the previous name then stays.
  if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 0)
    values.localeName = QString::fromWCharArray(name);
#else
  // Turns de_DE into de-DE, the form Windows' names have.
  values.localeName = QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-'));
#endif
  // Applied last, so that an override wins over whatever was read above.
  if (darkOverride_) values.dark = *darkOverride_;
  if (textScaleOverride_) values.textScale = *textScaleOverride_;
  if (!localeOverride_.isEmpty()) values.localeName = localeOverride_;
  return values;
}

void SystemPlatformSettings::refresh() { apply(readSystem()); }

void SystemPlatformSettings::takeArrivedAnswers() {
#if !defined(_WIN32)
  Values values{dark_, textScale_, localeName_};
  if (schemeCall_ && schemeCall_->isFinished()) {
    if (const auto scheme = detail::portalAnswer(*schemeCall_)) values.dark = detail::isDarkScheme(*scheme);
    // Dropped once read: a later call must not put this old answer over a newer value from the
    // change signal.
    schemeCall_.reset();
  }
  if (scaleCall_ && scaleCall_->isFinished()) {
    // A value that is not a number converts to 0 and is refused with the other unusable scales.
    if (const auto factor = detail::portalAnswer(*scaleCall_); factor && factor->toDouble() > 0)
      values.textScale = factor->toDouble();
    scaleCall_.reset();
  }
  apply(values);
#endif
}

void SystemPlatformSettings::apply(Values values) {
  // The scale is compared with a tolerance, so a rounding difference does not count as a change.
  if (values.dark == dark_ && qFuzzyCompare(values.textScale, textScale_) &&
      values.localeName == localeName_)
    return;
  // Stored before the signal, so that its receivers read the new values.
  dark_ = values.dark;
  textScale_ = values.textScale;
  localeName_ = values.localeName;
  emit changed();
}

void SystemPlatformSettings::portalSettingChanged(const QDBusMessage& message) {
#if defined(_WIN32)
  Q_UNUSED(message);
#else
  // SettingChanged(s namespace, s key, v value)
  const QList<QVariant> arguments = message.arguments();
  if (arguments.size() != 3) return;
  const QString group = arguments[0].toString();
  const QString key = arguments[1].toString();
  const QVariant plain = detail::unwrap(arguments[2]);
  Values values{dark_, textScale_, localeName_};
  // The signal reports the portal's other settings too; those, and values that are overridden, end
  // in the return below.
  if (group == QLatin1String(detail::kAppearance) && key == QLatin1String(detail::kColorScheme) &&
      !darkOverride_)
    values.dark = detail::isDarkScheme(plain);
  else if (group == QLatin1String(detail::kInterface) &&
           key == QLatin1String(detail::kTextScaling) && !textScaleOverride_ &&
           plain.toDouble() > 0)
    values.textScale = plain.toDouble();
  else
    return;
  apply(values);
#endif
}

}  // namespace tarnel::engine
