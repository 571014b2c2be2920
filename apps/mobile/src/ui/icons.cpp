#include "ui/icons.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QJSEngine>
#include <QThread>
#include <algorithm>
#include <iterator>
#include <memory>

namespace tarnel {

namespace {

constexpr IconEntry kIcons[] = {
    // Title bar and navigation
    {"refresh", "refresh", false},
    {"vpn_lock", "vpn_lock", false},
    {"people", "people", false},
    {"settings", "settings", false},
    // Account gate and accounts
    {"email", "email", false},
    {"person", "person", false},
    {"person_outline", "person_outline", false},
    {"check_circle", "check_circle", false},
    {"add", "add", false},
    {"chevron_right", "chevron_right", false},
    // Consent
    {"privacy_tip_outlined", "privacy_tip", true},
    {"arrow_outward", "arrow_outward", true},  // not in the filled font of this version
    {"shield_outlined", "shield", true},
    {"checklist", "checklist", false},
    // VPN tab and devices
    {"devices", "devices", false},
    {"badge_outlined", "badge", true},
    {"power_settings_new", "power_settings_new", false},
    {"memory", "memory", false},
    {"dns_outlined", "dns", true},
    {"terminal", "terminal", false},
    {"lan_outlined", "lan", true},
    {"numbers", "numbers", false},
    {"content_copy", "content_copy", false},
    {"devices_other_outlined", "devices_other", true},
    {"delete_outline", "delete_outline", false},
    {"search", "search", false},
    {"circle", "circle", false},
    {"phone_iphone", "phone_iphone", false},
    {"tablet_mac", "tablet_mac", false},
    {"laptop_mac", "laptop_mac", false},
    {"phone_android", "phone_android", false},
    {"desktop_windows", "desktop_windows", false},
    // device pictures by the glyph names of the device record
    {"dns", "dns", false},
    {"devices_other", "devices_other", true},
    // Settings
    {"settings_outlined", "settings", true},
    {"language", "language", false},
    {"bolt", "bolt", false},
    {"restart_alt", "restart_alt", false},
    {"bug_report_outlined", "bug_report", true},
    {"launch", "launch", false},
    {"public", "public", false},
    {"auto_awesome_outlined", "auto_awesome", true},
    // Dialogs and messages
    {"check", "check", false},
    {"close", "close", false},
    {"error_outline", "error_outline", false},
};

QString loadFamily(const QString& resource, const QString& fallback) {
  const int id = QFontDatabase::addApplicationFont(resource);
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  return families.isEmpty() ? fallback : families.first();
}

}  // namespace

Icons::Icons()
    : filled_(loadFamily(QStringLiteral(":/tarnel/fonts/MaterialIcons-Regular.ttf"),
                         QStringLiteral("Material Icons"))),
      outlined_(loadFamily(QStringLiteral(":/tarnel/fonts/material-icons-outlined.ttf"), filled_)) {}

Icons* Icons::instance() {
  static Icons* icons = new Icons;
  return icons;
}

void Icons::loadAhead() {
  static std::unique_ptr<QThread> thread;
  if (thread) return;
  // The system's fonts are read first: a font added before them is passed over for the system's
  // own files of its family (for the filled set, its WOFF2, which FreeType decompresses at every
  // open). Added after the first text is laid out, a font would make the window clear its font
  // engines and lay every text out again.
  thread.reset(QThread::create([] {
    static_cast<void>(QFontDatabase::families());
    static_cast<void>(instance());
  }));
  // The fonts' data lives in this library's resources, which must outlast the thread.
  qAddPostRoutine([] { thread->wait(); });
  thread->start();
}

Icons* Icons::create(QQmlEngine*, QJSEngine*) {
  Icons* icons = instance();
  QJSEngine::setObjectOwnership(icons, QJSEngine::CppOwnership);
  return icons;
}

const IconEntry* Icons::find(const QString& name) {
  const auto it = std::find_if(std::begin(kIcons), std::end(kIcons),
                               [&](const IconEntry& e) { return name == QLatin1String(e.name); });
  return it == std::end(kIcons) ? nullptr : it;
}

std::span<const IconEntry> Icons::entries() { return kIcons; }

QString Icons::glyph(const QString& name) const {
  const IconEntry* entry = find(name);
  return entry ? QString::fromLatin1(entry->glyph) : QString();
}

QString Icons::family(const QString& name) const {
  const IconEntry* entry = find(name);
  return entry && entry->outlined ? outlinedFamily() : filled_;
}

}  // namespace tarnel
