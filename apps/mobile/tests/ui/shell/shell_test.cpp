// The home screen's frame on the real QML, headless: which screen shows, navigation by width,
// the title bar's action, the account gate's sub-states, the consent page, texts and keys.
#include <QQmlContext>
#include <QQmlProperty>
#include <QScopeGuard>
#include <QtTest>
#include <QCoroTask>

#include "support/ui_setup.h"
#include "support/home_fixture.h"

using namespace tarnel;
using test::HomeWindow;
using test::shown;

namespace {

// Puts the home window into a chosen state and checks what the user would see, then clicks or
// types and checks that the state followed. Each test owns a HomeWindow, writes the state through
// TestPeer, calls rebuild so the QML takes it over, and finds items by object name. Tests on the
// tabs start from signedInWithConsent. The theme, the text scale and the language belong to the
// process and outlive a window, so a test that changes them must not let the change reach the next
// one.
const AccountProfile kAna{QStringLiteral("acc-1"), QStringLiteral("ana@example.com"),
                          QStringLiteral("Ana")};

// A null item counts as disabled, so a positive check also proves that the item exists. isEnabled
// already takes disabled parents into account.
bool enabled(QQuickItem* item) { return item && item->isEnabled(); }

QColor schemeColor(const char* role) { return Theme::instance()->schemeColor(QLatin1String(role)); }

QString accessibleName(QQuickItem* item) {
  // Accessible is an attached property, so its name resolves only with the item's own QML context.
  // An item without a name gives an empty string.
  return QQmlProperty(item, QStringLiteral("Accessible.name"), qmlContext(item)).read().toString();
}

// Every control the keyboard can reach on screen, in the item tree.
void reachable(QQuickItem* item, QList<QQuickItem*>& out) {
  // isVisible includes the parents, so nothing below a hidden item can be on screen and the whole
  // branch is skipped.
  if (!item->isVisible()) return;
  if (item->activeFocusOnTab() && item->isEnabled()) out << item;
  for (QQuickItem* child : item->childItems()) reachable(child, out);
}

}  // namespace

// Qt Test runs the private slots as tests, once per row where a slot of the same name ending in
// _data supplies rows. The functions under the plain private section are helpers and are not run
// by themselves.
class ShellTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once, before any test opens a window, because the scene graph backend cannot change after
  // that.
  void initTestCase() { test::useSoftwareRenderer(); }
  // Runs before every test function and every data row. The language tests do not put the language
  // back themselves, while other tests compare with the Spanish texts.
  void init() { test::resetTexts(); }

  // The rows fix the precedence: loading wins over everything, then the account gate for signed
  // out or adding, then the consent gate. That last one shows only if consent is not being read,
  // accepted or deferred. The adding row is signed in with consent accepted and still expects
  // accountGate.
  void screenChoice_data() {
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("adding");
    QTest::addColumn<bool>("consentLoading");
    QTest::addColumn<bool>("consentAccepted");
    QTest::addColumn<bool>("consentDeferred");
    QTest::addColumn<QString>("screen");
    QTest::newRow("loading, consent already read") << true << true << false << false << false << false << "loadingScreen";
    QTest::newRow("signed out, consent pending") << false << false << false << false << false << false << "accountGate";
    QTest::newRow("adding an account") << false << true << true << false << true << false << "accountGate";
    QTest::newRow("signed in, consent pending") << false << true << false << false << false << false << "consentGate";
    QTest::newRow("signed in, consent still read") << false << true << false << true << false << false << "titleBar";
    QTest::newRow("signed in, deferred") << false << true << false << false << false << true << "titleBar";
    QTest::newRow("signed in, accepted") << false << true << false << false << true << false << "titleBar";
  }
  void screenChoice() {
    QFETCH(bool, loading);
    QFETCH(bool, signedIn);
    QFETCH(bool, adding);
    QFETCH(bool, consentLoading);
    QFETCH(bool, consentAccepted);
    QFETCH(bool, consentDeferred);
    QFETCH(QString, screen);
    HomeWindow home({1100, 760});
    auto& s = home.state();
    TestPeer::setLoading(s, loading);
    if (signedIn) TestPeer::signIn(s, kAna); else TestPeer::signOut(s);
    TestPeer::setGate(s, adding, false, false);
    TestPeer::setConsent(s, consentLoading, consentAccepted, consentDeferred);
    TestPeer::setTab(s, 1);  // whatever the tab, the gates win
    home.rebuild();
    // All four are compared in each row, so a second screen left visible beside the expected one
    // fails too.
    for (const char* name : {"loadingScreen", "accountGate", "consentGate", "titleBar"})
      QCOMPARE(shown(home.item(name)), screen == QLatin1String(name));
    QCOMPARE(shown(home.item("loadingIndicator")), loading);
    // 1100 is wide enough for the rail, so it must appear together with the tabs and with none of
    // the gates.
    QCOMPARE(shown(home.item("navRail")), screen == "titleBar");
  }

  void navigationByWidth() {
    // 600 is the last width with the bottom bar and 601 the first with the rail, so both sides of
    // the limit are tested.
    HomeWindow home({600, 760});
    signedInWithConsent(home);
    QVERIFY(shown(home.item("bottomNavBar")));
    QVERIFY(!shown(home.item("navRail")));

    home.resize({601, 760});
    QVERIFY(shown(home.item("navRail")));
    QVERIFY(shown(home.item("navRailDivider")));
    QVERIFY(!shown(home.item("bottomNavBar")));

    home.resize({1200, 760});
    QQuickItem* content = home.item("tabContent");
    // The content stops growing at 760 and is centred in what the rail leaves free.
    QCOMPARE(content->width(), 760.0);
    const QQuickItem* area = content->parentItem();
    // Half a pixel of slack allows for rounding: in an area 1111 wide the exact place is 175.5,
    // and both 175 and 176 pass.
    QVERIFY(qAbs(content->x() - (area->width() - 760) / 2) <= 0.5);
    // Only the content is capped; the area around it still reaches the window's right edge.
    QCOMPARE(area->mapToScene({area->width(), 0}).x(), 1200.0);

    home.resize({400, 760});
    QCOMPARE(home.item("tabContent")->width(), 400.0);
  }

  void tabSelection() {
    HomeWindow home({400, 760});
    signedInWithConsent(home);
    home.click(home.item("tabSettings"));
    // One click has to move three things together: the index in the state, the checked mark and
    // the page that is loaded.
    QCOMPARE(home.state().tabIndex(), 2);
    QVERIFY(home.item("tabSettings")->property("checked").toBool());
    QVERIFY(home.item("tabContent")->property("source").toString().endsWith("SettingsTab.qml"));

    TestPeer::setTab(home.state(), 7);  // outside 0-2: the VPN tab
    home.rebuild();
    QVERIFY(home.item("tabVpn")->property("checked").toBool());
    QVERIFY(home.item("tabContent")->property("source").toString().endsWith("VpnTab.qml"));
  }

  void tabChosenDuringTheGateShowsAfterSignIn() {
    HomeWindow home({1100, 760});
    auto& s = home.state();
    TestPeer::setLoading(s, false);
    TestPeer::signOut(s);
    // Consent is accepted beforehand, so signing in leads directly to the tabs and the chosen one
    // can be checked.
    TestPeer::setConsent(s, false, true, false);
    home.rebuild();
    QVERIFY(shown(home.item("accountGate")));
    TestPeer::setTab(s, 2);  // what "openSettings" from the native side does
    home.rebuild();
    TestPeer::signIn(s, kAna);
    home.rebuild();
    QVERIFY(home.item("tabSettings")->property("checked").toBool());
  }

  void refreshAction() {
    HomeWindow home({1100, 760});
    signedInWithConsent(home);
    QQuickItem* refresh = home.item("refreshButton");
    QVERIFY(enabled(refresh));
    // Alpha 0 is a fully transparent colour, which here means that no tint is applied.
    QCOMPARE(refresh->property("tint").value<QColor>().alpha(), 0);

    TestPeer::setBusy(home.state(), true);
    TestPeer::setTunnelReady(home.state(), true);
    home.rebuild();
    // The pointer was taken before the rebuild, so this also relies on the button being updated in
    // place. Busy decides whether it is enabled and the ready tunnel decides its colour, each
    // without the other.
    QVERIFY(!enabled(refresh));
    QCOMPARE(refresh->property("tint").value<QColor>(), Theme::instance()->tono().success);
  }

  // One window goes through intro, email form, busy, code form and back to the intro. Each step
  // starts from the state the one before left, so the order of the blocks matters.
  void gateSubStates() {
    HomeWindow home({1100, 760});
    auto& s = home.state();
    TestPeer::setLoading(s, false);
    TestPeer::signOut(s);
    home.rebuild();
    // First sign-in: no way back to tabs.
    QVERIFY(shown(home.item("gateContinue")));
    QVERIFY(!shown(home.item("gateCancel")));
    QCOMPARE(home.item("gateSubtitle")->property("text").toString(),
             QStringLiteral("Inicia sesión para guardar tus dispositivos y preferencias de forma segura."));

    TestPeer::setAccountError(s, QStringLiteral("Código incorrecto"));
    home.rebuild();
    QVERIFY(shown(home.item("gateError")));
    // Continue has to do two things: open the email form and clear the error that was set above.
    home.click(home.item("gateContinue"));
    QVERIFY(s.emailMode());
    QVERIFY(s.accountError().isEmpty());
    QVERIFY(!shown(home.item("gateError")));
    QVERIFY(enabled(home.item("gateEmail")));
    QVERIFY(shown(home.item("gateSend")));
    QVERIFY(!shown(home.item("gateCode")));

    // While a request runs every control but the privacy link is disabled.
    TestPeer::setAccountBusy(s, true);
    home.rebuild();
    QVERIFY(shown(home.item("gateBusy")));
    for (const char* name : {"gateEmail", "gateSend", "gateBack"}) QVERIFY2(!enabled(home.item(name)), name);
    QVERIFY(enabled(home.item("gatePrivacy")));
    // Clicking the disabled button must change nothing, so the form is still open afterwards.
    home.click(home.item("gateBack"));
    QVERIFY(s.emailMode());

    // Code form: the address is shown but fixed.
    TestPeer::setAccountBusy(s, false);
    // The flags are adding, email mode and code sent, in that order; this is the form after a code
    // went out.
    TestPeer::setGate(s, false, true, true);
    home.rebuild();
    QVERIFY(shown(home.item("gateEmail")));
    QVERIFY(!enabled(home.item("gateEmail")));
    QVERIFY(enabled(home.item("gateCode")));
    QVERIFY(enabled(home.item("gateName")));
    QVERIFY(shown(home.item("gateSignIn")));
    QVERIFY(!shown(home.item("gateSend")));
    TestPeer::setAccountBusy(s, true);
    home.rebuild();
    for (const char* name : {"gateCode", "gateName", "gateSignIn", "gateBack"}) QVERIFY2(!enabled(home.item(name)), name);
    TestPeer::setAccountBusy(s, false);
    home.rebuild();
    home.click(home.item("gateBack"));  // straight back to the intro
    // Both flags fall with a single click, so Back does not stop at the email form on its way.
    QVERIFY(!s.emailMode());
    QVERIFY(!s.otpSent());
    QVERIFY(shown(home.item("gateContinue")));
  }

  // The stored accounts could not be checked: the state says so and offers the two ways on,
  // instead of the sign-in form.
  void gateOfflineState() {
    HomeWindow home({400, 760});
    auto& s = home.state();
    TestPeer::setLoading(s, false);
    TestPeer::signOut(s);
    TestPeer::setOffline(s, true, false);
    TestPeer::setAccountError(s, QStringLiteral("El servidor no escucha en esa URL"));
    home.rebuild();
    // Being offline is a sub-state of the account gate and not a home screen of its own.
    QCOMPARE(s.homeScreen(), MeshHomePageState::AccountGate);
    QCOMPARE(home.item("gateOfflineTitle")->property("text").toString(),
             QStringLiteral("No se puede conectar con el servicio de cuentas"));
    QCOMPARE(home.item("gateSubtitle")->property("text").toString(),
             QStringLiteral("Tus cuentas siguen guardadas en este dispositivo. Se volverá a intentar "
                            "automáticamente."));
    QVERIFY(shown(home.item("gateError")));
    QVERIFY(enabled(home.item("gateRetry")));
    QVERIFY(shown(home.item("gateSignInAnother")));
    // None of the sign-in controls may show beside the offline text, and the progress stays hidden
    // until a check runs.
    for (const char* name : {"gateContinue", "gateCancel", "gateEmail", "gateBusy"})
      QVERIFY2(!shown(home.item(name)), name);

    // While a check runs its progress shows and it cannot be started twice.
    TestPeer::setOffline(s, true, true);
    home.rebuild();
    QVERIFY(shown(home.item("gateBusy")));
    QVERIFY(!enabled(home.item("gateRetry")));
    // Only the retry is blocked during a check; the user can still leave for another account.
    QVERIFY(enabled(home.item("gateSignInAnother")));

    // This click drops the offline state and its error and opens the email form at once, without
    // passing the intro.
    home.click(home.item("gateSignInAnother"));
    QVERIFY(!s.offline());
    QVERIFY(shown(home.item("gateEmail")));
    QVERIFY(!shown(home.item("gateRetry")));
    QVERIFY(!shown(home.item("gateError")));
  }

  void gateWhileAddingAnAccount() {
    HomeWindow home({400, 760});
    auto& s = home.state();
    signedInWithConsent(home);
    // Set before the form exists, so the field has to take its first text from the controller.
    s.emailController()->setText(QStringLiteral("old@example.com"));
    TestPeer::setGate(s, true, false, false);
    home.rebuild();
    QCOMPARE(home.item("gateSubtitle")->property("text").toString(),
             QStringLiteral("Entra con otra cuenta. La que tienes abierta sigue abierta."));
    QVERIFY(shown(home.item("gateCancel")));
    home.click(home.item("gateContinue"));
    QCOMPARE(home.item("gateEmail")->property("text").toString(), QStringLiteral("old@example.com"));
    // Typing goes to the controller's field.
    home.item("gateEmail")->forceActiveFocus();
    QTest::keyClick(home.window(), Qt::Key_X);
    // The x lands at the end, so the cursor must start after the existing text and not before it.
    QCOMPARE(s.emailController()->text(), QStringLiteral("old@example.comx"));
    // Back closes the email form and returns to the intro, where Cancel is. Consent is still
    // accepted, so cancelling shows the tabs again.
    home.click(home.item("gateBack"));
    home.click(home.item("gateCancel"));
    QVERIFY(!s.addingAccount());
    QVERIFY(shown(home.item("titleBar")));
  }

  void consentPageStates() {
    HomeWindow home({1100, 760});
    auto& s = home.state();
    TestPeer::setLoading(s, false);
    TestPeer::signIn(s, kAna);
    TestPeer::setConsent(s, false, false, false);
    home.rebuild();
    QVERIFY(shown(home.item("consentAccept")));
    QVERIFY(shown(home.item("consentNotNow")));
    QVERIFY(!shown(home.item("consentAcceptedNote")));
    QVERIFY(!shown(home.item("consentClose")));
    QVERIFY(shown(home.item("consentPrivacy")));
    // The card's full width where there is room. At 360 it takes the window less 32, which gives
    // 328.
    QCOMPARE(home.item("consentCard")->width(), 430.0);
    // The names count from 0, so the six lines are declarationLine0 to declarationLine5.
    for (int i = 0; i < 6; ++i) QVERIFY(shown(home.item(QStringLiteral("declarationLine%1").arg(i))));

    // Accepting in the state would replace this page with the tabs, so the page's own property is
    // set to reach its accepted look.
    home.item("consentGate")->setProperty("accepted", true);
    home.settle();
    QVERIFY(!shown(home.item("consentAccept")));
    QVERIFY(!shown(home.item("consentNotNow")));
    QVERIFY(shown(home.item("consentAcceptedNote")));
    QVERIFY(shown(home.item("consentClose")));
    QVERIFY(shown(home.item("consentPrivacy")));

    home.resize({360, 500});
    QCOMPARE(home.item("consentCard")->width(), 360.0 - 32);
  }

  void textsInEveryLanguage_data() {
    QTest::addColumn<int>("lang");
    QTest::newRow("es") << int(AppLang::es);
    QTest::newRow("ca") << int(AppLang::ca);
    QTest::newRow("en") << int(AppLang::en);
  }
  void textsInEveryLanguage() {
    QFETCH(int, lang);
    HomeWindow home({1100, 760});
    auto& s = home.state();
    TestPeer::setLoading(s, false);
    TestPeer::signIn(s, kAna);
    TestPeer::setConsent(s, false, false, false);
    // The language has to be set before the rebuild that fills in the texts.
    L::setLang(static_cast<AppLang>(lang));
    home.rebuild();
    const QString title = home.item("consentTitle")->property("text").toString();
    QCOMPARE(title, L::t(QStringLiteral("Qué datos envía esta app")));
    // Comparing with L::t alone would also pass if it returned the Spanish text unchanged, so
    // other languages must really differ.
    if (lang != int(AppLang::es)) QVERIFY(title != QStringLiteral("Qué datos envía esta app"));
    QCOMPARE(home.item("declarationLine2")->property("lineText").toString(),
             L::t(QStringLiteral("Las claves públicas WireGuard de este dispositivo y las direcciones por las que se le puede alcanzar, que el servidor reparte entre los dispositivos de tu red.")));
    QCOMPARE(home.item("consentAccept")->property("text").toString(), L::t(QStringLiteral("Aceptar y continuar")));

    // Accepting consent in the same window brings up the tabs, whose texts are checked next.
    TestPeer::setConsent(s, false, true, false);
    home.rebuild();
    QCOMPARE(home.item("tabAccounts")->property("text").toString(), L::t(QStringLiteral("Cuentas")));
    QCOMPARE(home.item("tabVpn")->property("text").toString(), QStringLiteral("VPN"));
    // Only the word is translated; the shortcuts follow it unchanged in every language.
    QCOMPARE(home.item("refreshButton")->property("toolTip").toString(),
             L::t(QStringLiteral("Actualizar")) + QStringLiteral(" (F5, Ctrl+R)"));
  }

  // Every label of the rail and of the bottom bar in full, in every language and text scale
  // the app supports without scrolling: the rail widens, the bar's labels fit its shares.
  void navigationLabelsInFull_data() {
    QTest::addColumn<int>("lang");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("width");
    // Three languages, three scales and three widths give 27 rows, with names such as "ca, 1.15,
    // 601". The first two widths show the rail and 400 shows the bottom bar.
    for (const auto& [name, lang] : {std::pair("es", AppLang::es), std::pair("ca", AppLang::ca),
                                     std::pair("en", AppLang::en)}) {
      for (const double scale : {1.0, 1.15, 1.3}) {
        for (const int width : {1100, 601, 400}) {
          QTest::addRow("%s, %.2f, %d", name, scale, width) << int(lang) << scale << width;
        }
      }
    }
  }
  void navigationLabelsInFull() {
    QFETCH(int, lang);
    QFETCH(double, scale);
    QFETCH(int, width);
    L::setLang(static_cast<AppLang>(lang));
    // Language and scale are in place before the window is built, so its first layout already uses
    // them.
    QmlTexts::instance()->sync();
    Theme::instance()->setTextScale(scale);
    // A failed check returns from the function early, and the guard puts the scale back on that
    // path as well.
    const auto restore = qScopeGuard([] { Theme::instance()->setTextScale(1.0); });
    HomeWindow home({width, 760});
    signedInWithConsent(home);
    QQuickItem* nav = home.item(width > 600 ? "navRail" : "bottomNavBar");
    QVERIFY(shown(nav));
    const QRectF navRect = nav->mapRectToScene(nav->boundingRect());
    for (const char* tab : {"tabVpn", "tabAccounts", "tabSettings"}) {
      // Each tab has a child called navLabel, so the search starts at the tab and not at the
      // window.
      QQuickItem* label = test::findItem(home.item(tab), QStringLiteral("navLabel"));
      QVERIFY(shown(label));
      const QString text = label->property("text").toString();
      // A label can fail to show in full in several ways, each checked by itself: cut short,
      // wrapped to a second line, narrower than its text, or reaching outside the bar.
      QVERIFY2(!label->property("truncated").toBool(), qPrintable(text));
      QCOMPARE(label->property("lineCount").toInt(), 1);
      // Half a pixel covers fractional text widths: a text of 61.4 passes in a width of 61 and
      // fails in 60.
      QVERIFY2(label->width() + 0.5 >= label->implicitWidth(), qPrintable(text));
      QVERIFY(navRect.contains(label->mapRectToScene(label->boundingRect())));
    }
  }

  // A transient message as a snackbar: inverse surface, a shadow the software renderer draws,
  // above the bottom bar, and never over the control that was just used.
  void transientMessageAsSnackbar_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("dark");
    QTest::newRow("narrow, bottom bar, light") << QSize(400, 760) << false;
    QTest::newRow("narrow, bottom bar, dark") << QSize(400, 760) << true;
    QTest::newRow("wide, rail, light") << QSize(1100, 760) << false;
    QTest::newRow("wide, rail, dark") << QSize(1100, 760) << true;
  }
  void transientMessageAsSnackbar() {
    QFETCH(QSize, size);
    QFETCH(bool, dark);
    const bool wasDark = Theme::instance()->dark();
    const auto restore = qScopeGuard([wasDark] { Theme::instance()->setDark(wasDark, false); });
    // Colours are compared exactly below, so the theme has to change at once and not blend over
    // time.
    Theme::instance()->setBlendDuration(0);
    Theme::instance()->setDark(dark, false);
    HomeWindow home(size);
    signedInWithConsent(home);
    // A window just tall enough to hold the port's copy button at its bottom, where messages
    // appear.
    QQuickItem* copy = test::findItem(home.item("sshPortPill"), "pillCopy");
    // Height taken by the bottom bar, which is there only up to a width of 600.
    const qreal bottomBar = size.width() > 600 ? 0 : 64;
    // Places the button where a message would normally cover it. If the button ends at y 500 in
    // the narrow window, the height is 590 and the message's usual lower edge is 590 - 64 - 16 =
    // 510, so the message has to move.
    home.resize({size.width(), int(copy->mapToScene({0, copy->height()}).y() + bottomBar + 16 + 10)});
    // Taken after the resize and before the click, so that it shows the same pixels without the
    // message.
    const QImage before = home.window()->grabWindow();
    home.click(copy);
    QCOMPARE(home.state().toast()->message(), QStringLiteral("Copiado: puerto"));
    QQuickItem* toast = home.item("toast");
    // Waits until the message has fully faded in; a half-transparent one would spoil the shadow
    // comparison.
    QTRY_COMPARE(toast->opacity(), 1.0);
    const QRectF box = toast->mapRectToScene(toast->boundingRect());
    QVERIFY2(!box.intersects(copy->mapRectToScene(copy->boundingRect())), "over the button just used");
    // Moving away from the button must not push the message over the title bar.
    QVERIFY(box.top() >= home.item("titleBar")->height());
    if (QQuickItem* bar = home.item("bottomNavBar")) QVERIFY(box.bottom() <= bar->mapToScene({0, 0}).y());

    QCOMPARE(home.item("toastSurface")->property("color").value<QColor>(), schemeColor("inverseSurface"));
    QCOMPARE(home.item("toastText")->property("color").value<QColor>(), schemeColor("inverseOnSurface"));
    // The shadow is drawn: just below the box the screen is darker than without the message.
    const QPoint spot(int(box.center().x()), int(box.bottom()) + 3);
    const QColor under = home.window()->grabWindow().pixelColor(spot);
    const QColor bare = before.pixelColor(spot);
    // Lightness runs from 0 to 255. Where the bare screen has 250, the shadow must bring it to 247
    // or less.
    QVERIFY2(under.lightness() <= bare.lightness() - 3,
             qPrintable(QStringLiteral("%1 under it, %2 without it").arg(under.name(), bare.name())));

    // The next message, with no control under the bottom place, goes there.
    home.item("refreshButton")->forceActiveFocus();
    home.state().toast()->dismissCurrent();
    // Without this wait the next opacity check could pass at once on the message that is still
    // fading out.
    QTRY_VERIFY(toast->opacity() == 0.0);
    home.state().showToast(QStringLiteral("gaming-pc quitado"));
    QTRY_COMPARE(toast->opacity(), 1.0);
    // The usual place, 16 above the bottom bar, or above the window's lower edge where the rail is
    // used.
    QCOMPARE(toast->mapRectToScene(toast->boundingRect()).bottom(), home.window()->height() - bottomBar - 16);
  }

  // The product icon at the sizes the screens draw it: what is on screen matches an area
  // average of the asset, so its thin lines stay whole instead of breaking up.
  void productIconDrawnSmoothly() {
    const QImage asset = QImage(QStringLiteral(":/tarnel/assets/app-icon.png")).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!asset.isNull());
    HomeWindow home({1100, 760});
    auto& s = home.state();
    TestPeer::setLoading(s, false);
    TestPeer::signOut(s);
    home.rebuild();
    // An empty string means a match; otherwise the failure prints the measured difference.
    QCOMPARE(iconDifference(home, "gateIcon", asset), QString());
    signedInWithConsent(home);
    QCOMPARE(iconDifference(home, "titleIcon", asset), QString());
  }

  void keyboardReachesAndActivatesControls() {
    HomeWindow home({1100, 760});
    auto& s = home.state();
    TestPeer::setLoading(s, false);
    TestPeer::signOut(s);
    home.rebuild();
    QQuickItem* cont = home.item("gateContinue");
    // The limit of ten presses makes a button that never gets the focus fail the test instead of
    // looping forever.
    for (int i = 0; i < 10 && !cont->hasActiveFocus(); ++i) QTest::keyClick(home.window(), Qt::Key_Tab);
    QVERIFY(cont->hasActiveFocus());
    QTest::keyClick(home.window(), Qt::Key_Return);
    home.settle();
    QVERIFY(s.emailMode());
    QCOMPARE(home.item("gatePrivacy")->property("activeFocusOnTab").toBool(), true);
  }

  void reviewPageOverTheHomeScreen() {
    HomeWindow home({1100, 760});
    signedInWithConsent(home);
    TestPeer::openReviewPage(home.state(), true);
    home.rebuild();
    QQuickItem* page = home.item("consentReviewPage");
    QVERIFY(shown(page));
    // Still there under the opaque page, but neither drawn nor animated.
    QQuickItem* titleBar = home.item("titleBar");
    QVERIFY(titleBar && !shown(titleBar));
    // The consent gate uses the same object names, so the buttons are looked up inside this page.
    QQuickItem* close = test::findItem(page, "consentClose");
    QVERIFY(shown(close));
    // The keyboard stays on the page: nothing beneath it is reached.
    for (int i = 0; i < 12; ++i) {
      QTest::keyClick(home.window(), Qt::Key_Tab);
      QQuickItem* focused = home.window()->activeFocusItem();
      // Checked after every press, so focus that leaves the page and comes back later still fails.
      QVERIFY(focused && (focused == page || page->isAncestorOf(focused)));
    }
    QVERIFY(!shown(test::findItem(page, "consentAccept")));
    home.click(close);
    QVERIFY(!home.state().consentPageOpen());
    // The item that holds the page can still be found after closing; its active property tells
    // that the page is gone.
    QVERIFY(!home.item("consentReviewPage")->property("active").toBool());
    QCOMPARE(home.item("titleBar"), titleBar);
    QVERIFY(shown(titleBar));

    // Escape is the way back as well.
    TestPeer::openReviewPage(home.state(), false);
    home.rebuild();
    QVERIFY(shown(test::findItem(home.item("consentReviewPage"), "consentNotNow")));
    QTest::keyClick(home.window(), Qt::Key_Escape);
    home.settle();
    QVERIFY(!home.state().consentPageOpen());
  }

  // Whatever the keyboard reaches says what it is.
  void everyReachableControlHasAName() {
    HomeWindow home({1100, 760});
    auto& s = home.state();
    TestPeer::setLoading(s, false);
    // A failed check inside the lambda returns only from the lambda. The test counts as failed,
    // yet the screens after it are still visited.
    const auto check = [&](const char* where) {
      home.rebuild();
      QList<QQuickItem*> controls;
      reachable(home.window()->contentItem(), controls);
      // With no controls found the loop below would pass without checking anything.
      QVERIFY2(!controls.isEmpty(), where);
      for (QQuickItem* control : controls)
        QVERIFY2(!accessibleName(control).isEmpty(),
                 qPrintable(QStringLiteral("%1: %2").arg(where, control->objectName())));
    };
    TestPeer::signOut(s);
    check("intro");
    TestPeer::setGate(s, false, true, true);
    check("code form");
    TestPeer::signIn(s, kAna);
    TestPeer::setGate(s, false, false, false);
    TestPeer::setConsent(s, false, false, false);
    check("consent gate");
    TestPeer::setConsent(s, false, true, false);
    check("tabs");
    QCOMPARE(accessibleName(home.item("refreshButton")), QStringLiteral("Actualizar"));
    QCOMPARE(accessibleName(home.item("tabAccounts")), QStringLiteral("Cuentas"));
  }

  // The controller's dialogs as the shell draws them, answered by clicks and keys.
  void controllerDialogs() {
    HomeWindow home({1100, 760});
    signedInWithConsent(home);
    QmlDialogs* dialogs = home.state().qmlDialogs();
    // Starts with a text that is not empty, so the comparison after the dialog fails if the
    // placement was never measured.
    QString placement = QStringLiteral("not checked");

    // waitFor runs an event loop and returns only once the dialog is answered. The checks and the
    // click are therefore scheduled before the dialog opens and run inside that loop, and each of
    // these callbacks has to end by answering.
    QTimer::singleShot(100, this, [&] {
      QQuickItem* confirm = home.item("confirmDialogConfirm");
      QVERIFY(shown(confirm));
      QCOMPARE(confirm->property("text").toString(), QStringLiteral("Quitar"));
      placement = notGroupedAtTheEnd(home.object("confirmDialog"), home.item("confirmDialogCancel"), confirm);
      home.click(confirm);
    });
    const DialogAnswer yes = QCoro::waitFor(dialogs->confirm(
        {QStringLiteral("¿Quitar?"), QStringLiteral("vm"), QStringLiteral("Cancelar"),
         QStringLiteral("Quitar"), true}));
    QCOMPARE(yes, DialogAnswer::yes);
    QCOMPARE(placement, QString());

    QTimer::singleShot(100, this, [&] {
      QQuickItem* field = home.item("promptField");
      QVERIFY(field && field->hasActiveFocus());
      QCOMPARE(field->property("text").toString(), QStringLiteral("vm"));
      // End drops any selection and puts the cursor after the text, so typing 2 turns vm into vm2
      // instead of replacing it.
      QTest::keyClick(home.window(), Qt::Key_End);
      QTest::keyClick(home.window(), Qt::Key_2);
      QTest::keyClick(home.window(), Qt::Key_Return);  // submits from the keyboard
    });
    const std::optional<QString> name = QCoro::waitFor(dialogs->prompt(
        {QStringLiteral("Nombre"), QStringLiteral("vm"), QString(), QStringLiteral("Cancelar"),
         QStringLiteral("Guardar")}));
    QCOMPARE(name, std::optional<QString>(QStringLiteral("vm2")));

    QTimer::singleShot(100, this, [&] {
      placement = notGroupedAtTheEnd(home.object("promptDialog"), home.item("promptDialogCancel"),
                                     home.item("promptDialogOk"));
      home.click(home.item("promptDialogCancel"));
    });
    // Cancelling gives an empty optional, which differs from accepting an empty name.
    QVERIFY(!QCoro::waitFor(dialogs->prompt({QStringLiteral("Nombre"), QStringLiteral("vm"),
                                             QString(), QStringLiteral("Cancelar"),
                                             QStringLiteral("Guardar")})));
    QCOMPARE(placement, QString());
  }

 private:
  // How the icon item `name` on screen differs from the asset scaled down by averaging every
  // pixel it covers; empty when it does not, beyond rounding. Only the middle is compared,
  // where the asset is opaque and its lines are.
  static QString iconDifference(HomeWindow& home, const char* name, const QImage& asset) {
    QQuickItem* icon = home.item(name);
    if (!shown(icon)) return QStringLiteral("not shown");
    // Scene coordinates are used directly as pixels of the grabbed image, which holds at a device
    // pixel ratio of 1.
    const QRect box(icon->mapToScene({0, 0}).toPoint(), QSize(qRound(icon->width()), qRound(icon->height())));
    const QImage shot = home.window()->grabWindow().copy(box);
    // The width serves for both axes, so the icon and the asset have to be square.
    const int n = box.width();
    // Asset pixels per screen pixel. An asset 512 wide drawn at 64 gives 8, so each screen pixel
    // is compared with the mean of an 8 by 8 block. It has to be at least 1, or a block could hold
    // no pixels.
    const double step = double(asset.width()) / n;
    double total = 0;
    int worst = 0;
    int count = 0;
    // Leaves out a fifth on each side: for 64 pixels, 12 to 51 are compared, 40 in each direction.
    for (int y = n / 5; y < n - n / 5; ++y) {
      for (int x = n / 5; x < n - n / 5; ++x) {
        double sum[3] = {0, 0, 0};
        int pixels = 0;
        // Both ends are rounded down in the same way, so blocks meet without gaps or overlaps.
        // With a step of 2.5 the first covers 0 and 1, the next 2 to 4.
        for (int sy = int(y * step); sy < int((y + 1) * step); ++sy) {
          for (int sx = int(x * step); sx < int((x + 1) * step); ++sx) {
            const QRgb p = asset.pixel(sx, sy);
            sum[0] += qRed(p), sum[1] += qGreen(p), sum[2] += qBlue(p);
            ++pixels;
          }
        }
        const QRgb got = shot.pixel(x, y);
        // The channel that is furthest off counts: a mean of 100, 100, 100 against 103, 98, 100
        // gives 3.
        const int diff = std::max({std::abs(qRed(got) - int(sum[0] / pixels)),
                                   std::abs(qGreen(got) - int(sum[1] / pixels)),
                                   std::abs(qBlue(got) - int(sum[2] / pixels))});
        worst = std::max(worst, diff);
        total += diff;
        ++count;
      }
    }
    const double mean = total / count;
    // The mean catches an icon that is off as a whole, the worst value a line broken in a few
    // places. Single pixels may differ by up to 40 because scaling filters weigh edges
    // differently.
    if (mean <= 3 && worst <= 40) return {};
    return QStringLiteral("%1 px: mean difference %2, worst %3").arg(n).arg(mean).arg(worst);
  }

  // Where the two buttons are wrong, empty when they sit side by side at the dialog's end with
  // the emphasised one last, as platform and Material dialogs place them.
  static QString notGroupedAtTheEnd(QObject* dialog, QQuickItem* first, QQuickItem* last) {
    // The dialog is not itself an item on screen, so its panel supplies the frame to measure
    // against. A null dialog ends as "not shown".
    QQuickItem* box = dialog ? dialog->property("panel").value<QQuickItem*>() : nullptr;
    if (!box || !shown(first) || !shown(last)) return QStringLiteral("not shown");
    const QRectF frame = box->mapRectToScene(box->boundingRect());
    const qreal right = frame.right();
    const QRectF a = first->mapRectToScene(first->boundingRect());
    const QRectF b = last->mapRectToScene(last->boundingRect());
    if (a.center().y() != b.center().y()) return QStringLiteral("not on one line");
    // The gap may be 0 to 16. Buttons that overlap or stand in the wrong order give a negative gap
    // and fail in the first half of the condition.
    if (a.right() > b.left() || b.left() - a.right() > 16)
      return QStringLiteral("%1 between them").arg(b.left() - a.right());
    // The last button has to end 8 to 32 before the panel's right edge: with the edge at 800,
    // between 768 and 792.
    if (b.right() > right - 8 || b.right() < right - 32)
      return QStringLiteral("the last one %1 from the end").arg(right - b.right());
    return {};
  }

  // Sets every flag that could bring up a gate, so it also works on a window that already showed
  // one. The selected tab stays as it was.
  static void signedInWithConsent(HomeWindow& home) {
    auto& s = home.state();
    TestPeer::setLoading(s, false);
    TestPeer::signIn(s, kAna);
    TestPeer::setConsent(s, false, true, false);
    TestPeer::setGate(s, false, false, false);
    home.rebuild();
  }
};

// The class is declared in a .cpp file, so the code moc generates for it has to be included here,
// after the declaration.
QTEST_MAIN(ShellTest)
#include "shell_test.moc"
