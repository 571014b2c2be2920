// Every screen walked with Tab on the real QML, headless, in both themes: each stop is a
// control on screen inside its page, with a focus indicator that stands out (3:1) from the
// control's fill and from the page and cards, in reading order within its part of the window
// (title bar, navigation, content). Focus starts on the first sensible control of a screen or
// form and comes back to the opener when a dialog closes.
#include <QQmlProperty>
#include <QtTest>
#include <QCoroTask>

#include "devices/mesh_device.h"
#include "support/home_fixture.h"

using namespace tarnel;
using test::HomeWindow;
using test::shown;

namespace {

constexpr int kCeiling = 30000;  // ms; a wait is a ceiling, and the machine may be busy

const AccountProfile kAna{QStringLiteral("acc-1"), QStringLiteral("ana@example.com"), QStringLiteral("Ana")};
const AccountProfile kBob{QStringLiteral("acc-2"), QStringLiteral("bob@example.com"), QString()};

MeshDevice device(const char* id, const char* name, const char* ip, bool online, const char* os) {
  return MeshDevice(QString::fromLatin1(id), QString::fromLatin1(name), QString::fromLatin1(ip),
                    QStringLiteral("x.mesh.internal"), true, online, QString::fromLatin1(os), QString(),
                    std::nullopt);
}

double luminance(const QColor& c) {
  const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
QColor colour(QObject* o, const char* name) { return o->property(name).value<QColor>(); }

QQuickItem* findShown(QQuickItem* item, const QString& name) {
  if (!item->isVisible()) return nullptr;
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = findShown(child, name)) return found;
  return nullptr;
}

template <typename Pred>
QQuickItem* ancestor(QQuickItem* item, Pred pred) {
  for (QQuickItem* i = item->parentItem(); i; i = i->parentItem())
    if (pred(i)) return i;
  return nullptr;
}

// The part of the window a stop belongs to; Tab goes through each part once, in this order.
QString region(QQuickItem* item) {
  for (QQuickItem* i = item; i; i = i->parentItem()) {
    const QString name = i->objectName();
    if (name == "titleBar" || name == "navRail" || name == "bottomNavBar") return name;
  }
  return QStringLiteral("content");
}

struct Stop {
  QQuickItem* item;
  QString region;
  QRectF place;  // in its page's content (scrolling moves none of it), or in the window
};

}  // namespace

class KeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QQuickWindow::setSceneGraphBackend(QStringLiteral("software")); }
  void init() { L::setLang(AppLang::es); }
  void cleanup() { Theme::instance()->setDark(false, false); }

  void tabWalk_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("dark");
    for (const bool dark : {false, true})
      for (const char* screen : {"intro", "code form", "consent gate", "vpn tab", "accounts tab", "settings tab"})
        QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(screen, dark ? "dark" : "light")))
            << QString::fromLatin1(screen) << dark;
  }
  // A short window, so that every page scrolls as the keyboard moves on.
  void tabWalk() {
    QFETCH(QString, screen);
    QFETCH(bool, dark);
    Theme::instance()->setDark(dark, false);
    HomeWindow home({1000, 420});
    show(home, screen);

    QList<Stop> stops;
    for (int i = 0; i < 80; ++i) {
      QTest::keyClick(home.window(), Qt::Key_Tab);
      home.settle(10);
      QQuickItem* focused = home.window()->activeFocusItem();
      QVERIFY2(focused, "Tab left nothing focused");
      if (!stops.isEmpty() && focused == stops.first().item) break;
      checkStop(home, focused, dark);
      if (QTest::currentTestFailed()) return;
      stops << stopOf(focused);
    }
    QVERIFY2(stops.size() >= 2 && stops.size() < 80, qPrintable(QString::number(stops.size())));

    // Reading order: a later stop of the same part is further down, or on the same line to the right.
    // The walk starts anywhere in the cycle: rotate it to begin with the first part.
    const QStringList parts{"titleBar", "navRail", "bottomNavBar", "content"};
    int start = 0;
    for (int i = 1; i < stops.size(); ++i)
      if (parts.indexOf(stops[i].region) < parts.indexOf(stops[start].region) ||
          (stops[i].region == stops[start].region && before(stops[i].place, stops[start].place)))
        start = i;
    std::rotate(stops.begin(), stops.begin() + start, stops.end());
    for (int i = 1; i < stops.size(); ++i) {
      const Stop& a = stops[i - 1];
      const Stop& b = stops[i];
      const QString where = QStringLiteral("%1 then %2").arg(describe(a.item), describe(b.item));
      if (a.region != b.region) {
        QVERIFY2(parts.indexOf(b.region) > parts.indexOf(a.region), qPrintable(where));
        continue;
      }
      QVERIFY2(before(a.place, b.place), qPrintable(where));
    }
  }

  // After a screen or a form changes, focus is on its first sensible control.
  void focusStartsOnTheFirstControl_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("first");
    QTest::newRow("intro") << "intro" << "gateContinue";
    QTest::newRow("e-mail form") << "e-mail form" << "gateEmail";
    QTest::newRow("code form, the e-mail locked") << "code form" << "gateCode";
    QTest::newRow("consent gate") << "consent gate" << "consentAccept";
    QTest::newRow("vpn tab, the declaration deferred") << "vpn tab" << "consentReview";
    QTest::newRow("accounts tab") << "accounts tab" << "accountRow0";
    QTest::newRow("settings tab") << "settings tab" << "sshUserField";
  }
  void focusStartsOnTheFirstControl() {
    QFETCH(QString, screen);
    QFETCH(QString, first);
    HomeWindow home({1000, 700});
    show(home, screen);
    QTRY_COMPARE_WITH_TIMEOUT(focusedName(home), first, kCeiling);
  }

  // A dialog takes the keyboard and gives it back to its opener; its buttons go left to right.
  void dialogsReturnFocusToTheirOpener() {
    HomeWindow home({1000, 700});
    show(home, "settings tab");
    QQuickItem* row = home.item("languageRow");
    row->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(home.window(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(focusedName(home), QStringLiteral("option0"), kCeiling);
    QTest::keyClick(home.window(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(row->hasActiveFocus(), kCeiling);
    QVERIFY(row->property("visualFocus").toBool());  // with its ring: the keyboard brought it back

    // A question starts on its harmless answer, and Tab goes on to the right.
    show(home, "vpn tab");
    QQuickItem* remove = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(shown(remove = test::findItem(home.item("deviceRow1"), "removeButton")), kCeiling);
    remove->forceActiveFocus(Qt::TabFocusReason);
    auto answer = home.state().qmlDialogs()->confirm({QStringLiteral("¿Quitar build-server?"), QStringLiteral("x"),
                                                      QStringLiteral("Cancelar"), QStringLiteral("Quitar"), true});
    QTRY_COMPARE_WITH_TIMEOUT(focusedName(home), QStringLiteral("confirmDialogCancel"), kCeiling);
    QQuickItem* cancel = home.window()->activeFocusItem();
    QTest::keyClick(home.window(), Qt::Key_Tab);
    QQuickItem* confirm = home.window()->activeFocusItem();
    QCOMPARE(confirm->objectName(), QStringLiteral("confirmDialogConfirm"));
    QVERIFY(confirm->mapToScene({0, 0}).x() > cancel->mapToScene({0, 0}).x());
    QTest::keyClick(home.window(), Qt::Key_Backtab);
    QCOMPARE(home.window()->activeFocusItem(), cancel);
    QTest::keyClick(home.window(), Qt::Key_Return);
    QCOMPARE(QCoro::waitFor(answer), DialogAnswer::no);
    QTRY_VERIFY_WITH_TIMEOUT(remove->hasActiveFocus(), kCeiling);
  }

 private:
  static QString focusedName(HomeWindow& home) {
    QQuickItem* focused = home.window()->activeFocusItem();
    return focused ? focused->objectName() : QString();
  }
  static QString describe(QQuickItem* item) {
    const QString name = QQmlProperty(item, QStringLiteral("Accessible.name"), qmlContext(item)).read().toString();
    return QStringLiteral("%1 '%2'").arg(item->objectName(), name);
  }

  static void show(HomeWindow& home, const QString& screen) {
    auto& s = home.state();
    TestPeer::setLoading(s, false);
    TestPeer::setGate(s, false, false, false);
    TestPeer::setConsent(s, false, true, false);
    TestPeer::signIn(s, kAna);
    if (screen == "intro" || screen == "e-mail form" || screen == "code form") {
      TestPeer::signOut(s);
      TestPeer::setGate(s, false, screen != "intro", screen == "code form");
    } else if (screen == "consent gate") {
      TestPeer::setConsent(s, false, false, false);
    } else if (screen == "vpn tab") {
      TestPeer::setConsent(s, false, false, true);  // deferred: the card on top
      TestPeer::setDevices(s, {device("n1", "laptop", "100.64.0.2", true, "windows"),
                               device("n2", "build-server", "100.70.1.5", true, "linux"),
                               device("n3", "pocket-iphone", "100.70.1.6", false, "iOS"),
                               device("n4", "studio-mac", "100.70.1.7", true, "macOS")},
                           QStringLiteral("100.64.0.2"));
      TestPeer::setTab(s, 0);
    } else if (screen == "accounts tab") {
      TestPeer::setAccounts(s, {kAna, kBob}, 0);
      TestPeer::setTab(s, 1);
    } else if (screen == "settings tab") {
      TestPeer::setTab(s, 2);
    }
    home.rebuild();
  }

  static bool before(const QRectF& a, const QRectF& b) {
    const bool sameLine = a.top() < b.bottom() && b.top() < a.bottom();
    return sameLine ? b.center().x() > a.center().x() : b.center().y() > a.center().y();
  }

  static Stop stopOf(QQuickItem* item) {
    QQuickItem* flick = ancestor(item, [](QQuickItem* i) { return i->inherits("QQuickFlickable"); });
    QQuickItem* frame = flick ? flick->property("contentItem").value<QQuickItem*>() : item->window()->contentItem();
    return {item, region(item), item->mapRectToItem(frame, QRectF(0, 0, item->width(), item->height()))};
  }

  static void checkStop(HomeWindow& home, QQuickItem* item, bool dark) {
    const QString what = describe(item);
    QVERIFY2(shown(item) && item->isEnabled() && item->activeFocusOnTab(), qPrintable(what));
    // On screen, inside the page that holds it.
    const QRectF inWindow = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    QVERIFY2(QRectF(0, 0, home.window()->width(), home.window()->height()).contains(inWindow), qPrintable(what));
    if (QQuickItem* flick = ancestor(item, [](QQuickItem* i) { return i->inherits("QQuickFlickable"); })) {
      const QRectF inPage = item->mapRectToItem(flick, QRectF(0, 0, item->width(), item->height()));
      QVERIFY2(inPage.top() >= -0.5 && inPage.bottom() <= flick->height() + 0.5,
               qPrintable(QStringLiteral("%1 at %2..%3 of %4").arg(what).arg(inPage.top()).arg(inPage.bottom()).arg(flick->height())));
    }

    // A focus indicator that stands out from the page, the cards and the control's own fill.
    const auto& surfaces = Theme::instance()->superficies();
    const char* theme = dark ? "dark" : "light";
    if (item->inherits("QQuickTextInput")) {
      QObject* field = item->property("background").value<QObject*>();
      QVERIFY2(field && field->property("border").value<QObject*>(), qPrintable(what));
      QObject* border = field->property("border").value<QObject*>();
      QVERIFY2(border->property("width").toDouble() >= 1.5, qPrintable(what));
      const QColor line = colour(border, "color");
      QVERIFY2(contrast(line, colour(field, "color")) >= 3, qPrintable(QStringLiteral("%1 %2").arg(what, theme)));
      QVERIFY2(contrast(line, surfaces.surface) >= 3, qPrintable(QStringLiteral("%1 %2").arg(what, theme)));
      return;
    }
    QQuickItem* ring = findShown(item, QStringLiteral("focusRing"));
    QVERIFY2(ring && shown(ring), qPrintable(QStringLiteral("%1: no focus ring shown").arg(what)));
    const QColor outer = colour(ring, "outerColor");
    for (const QColor& behind : {surfaces.page, surfaces.surface, surfaces.fill})
      QVERIFY2(contrast(outer, behind) >= 3,
               qPrintable(QStringLiteral("%1 %2: ring %3 on %4").arg(what, theme, outer.name(), behind.name())));
    if (ring->property("inner").toBool())
      QVERIFY2(contrast(colour(ring, "ink"), colour(ring, "fill")) >= 3, qPrintable(QStringLiteral("%1 %2").arg(what, theme)));
  }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
