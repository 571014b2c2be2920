// The Accounts and Settings tabs on the real QML, headless: the account cards and their options,
// adding an account, the settings rows with their actions, the language picker and the links.
#include <QClipboard>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlProperty>
#include <QtTest>

#include "support/ui_setup.h"
#include "support/native_side.h"
#include "support/home_fixture.h"
#include "ui/theme.h"

using namespace tarnel;
using test::HomeWindow;
using test::shown;

namespace {

// Two accounts that differ where the cards do: this one has a display name, kBob has an empty one.
// A row for kAna is titled "Ana", while kBob's falls back to the generic "Cuenta Tarnel" with the
// address below.
const AccountProfile kAna{QStringLiteral("acc-1"), QStringLiteral("ana@example.com"),
                          QStringLiteral("Ana")};
const AccountProfile kBob{QStringLiteral("acc-2"), QStringLiteral("bob@example.com"), {}};

// Signed in with the declaration accepted, on the given tab.
void showTab(HomeWindow& home, int tab, QList<AccountProfile> accounts = {kAna}, int active = 0) {
  // The state is filled in first and rebuild() comes last, so the screen is built once from the
  // complete state. `active` is an index into `accounts`: with {kAna, kBob} and 1, kBob is the
  // account in use.
  auto& s = home.state();
  TestPeer::setAccounts(s, accounts, active);
  TestPeer::setConsent(s, false, true, false);
  TestPeer::setTab(s, tab);
  home.rebuild();
}

// Labels in the order the dialog offers them, read from its `options` list of maps. An option
// without a label gives an empty string, and a dialog without options an empty list, so a wrong
// dialog shows up as a failed comparison.
QStringList labelsOf(QObject* dialog) {
  QStringList labels;
  for (const QVariant& option : dialog->property("options").toList())
    labels << option.toMap().value(QStringLiteral("label")).toString();
  return labels;
}

// Expected colours come from the live theme instead of fixed values, so the comparisons hold in
// whichever brightness the test runs.
QColor schemeColor(const char* role) { return Theme::instance()->schemeColor(QLatin1String(role)); }

}  // namespace

// Each test builds its own HomeWindow as a local and goes through the same steps: fill the state
// with showTab() or TestPeer, act with clicks or keys, then check both the QML items and the state
// behind them. The language and the clipboard outlive a window, so init() resets the texts and the
// clipboard tests clear it themselves.
class TabsTest : public QObject {
  Q_OBJECT

 private slots:
  // Once, ahead of every window: Qt Quick takes its renderer choice only before the first window
  // is made.
  void initTestCase() { test::useSoftwareRenderer(); }
  // Some tests leave the language in English or Catalan, and later ones expect Spanish labels such
  // as "Diagnóstico copiado", so the texts are reset before each test.
  void init() { test::resetTexts(); }

  void accountCardsMarkTheActiveOne() {
    HomeWindow home({1100, 760});
    showTab(home, 1, {kAna, kBob}, 0);
    QVERIFY(shown(home.item("accountCard0")));
    // Both cards hold an item called activeMark, so the search starts from one card; a search of
    // the whole window could not tell them apart.
    QVERIFY(shown(test::findItem(home.item("accountCard0"), "activeMark")));
    QVERIFY(!shown(test::findItem(home.item("accountCard1"), "activeMark")));
    // The mark speaks for itself to screen readers.
    QQuickItem* mark = test::findItem(home.item("accountCard0"), "activeMark");
    // Accessible is an attached property, so QQmlProperty needs the item's own QML context to
    // resolve the name.
    QCOMPARE(QQmlProperty(mark, QStringLiteral("Accessible.name"), qmlContext(mark)).read().toString(),
             QStringLiteral("Cuenta en uso"));
    QCOMPARE(QQmlProperty(mark, QStringLiteral("Accessible.ignored"), qmlContext(mark)).read().toBool(),
             false);
    QCOMPARE(home.item("accountRow0")->property("title").toString(), QStringLiteral("Ana"));
    QCOMPARE(home.item("accountRow1")->property("title").toString(), QStringLiteral("Cuenta Tarnel"));
    QCOMPARE(home.item("accountRow1")->property("subtitle").toString(), kBob.email);
  }

  // One dialog object serves every row, so its options must be worked out on each opening. The
  // active account gets three: sign out, delete, cancel. The other gets four, with "Usar esta
  // cuenta" in front, which also moves the option indexes by one.
  void optionsAreDecidedWhenTheDialogOpens() {
    HomeWindow home({1100, 760});
    showTab(home, 1, {kAna, kBob}, 0);
    QObject* dialog = home.object("accountOptionsDialog");
    QVERIFY(dialog);

    home.click(home.item("accountRow0"));
    QVERIFY(dialog->property("opened").toBool());
    QCOMPARE(labelsOf(dialog), QStringList({QStringLiteral("Cerrar sesión"),
                                            QStringLiteral("Eliminar cuenta"),
                                            QStringLiteral("Cancelar")}));
    // Deletion in the scheme's error colour, like the gate's error line; "Cancelar" muted.
    QCOMPARE(home.anywhere("option1")->property("titleColor").value<QColor>(), schemeColor("error"));
    QCOMPARE(home.anywhere("option2")->property("titleColor").value<QColor>(), Theme::instance()->tono().muted);
    home.click(home.anywhere("option2"));  // "Cancelar"
    // The dialog must be gone before the next click: while visible it could take the press meant
    // for accountRow1.
    QTRY_VERIFY(!dialog->property("visible").toBool());

    home.click(home.item("accountRow1"));
    QCOMPARE(labelsOf(dialog).value(0), QStringLiteral("Usar esta cuenta"));
    QCOMPARE(labelsOf(dialog).size(), 4);
  }

  // The option is still offered while busy, and choosing it closes the dialog; only the switch
  // itself is refused. Both the account and accountBusy() are checked, so a switch that had merely
  // started would fail too.
  void usingAnotherAccountWhileBusyDoesNothing() {
    HomeWindow home({1100, 760});
    showTab(home, 1, {kAna, kBob}, 0);
    TestPeer::setBusy(home.state(), true);
    home.rebuild();
    home.click(home.item("accountRow1"));
    QObject* dialog = home.object("accountOptionsDialog");
    QCOMPARE(labelsOf(dialog).value(0), QStringLiteral("Usar esta cuenta"));
    home.click(home.anywhere("option0"));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QCOMPARE(home.state().account()->id, kAna.id);
    QVERIFY(!home.state().accountBusy());
  }

  // Everything a previous sign-in can leave behind is set first: an error, the gate's flags and
  // three texts. kBob is active, at index 1, so that returning to him at the end cannot be
  // confused with falling back to the first account.
  void addAnotherAccountOpensACleanGate() {
    HomeWindow home({1100, 760});
    showTab(home, 1, {kAna, kBob}, 1);
    TestPeer::setAccountError(home.state(), QStringLiteral("Código caducado"));
    TestPeer::setGate(home.state(), false, true, true);  // whatever the gate showed last time
    // The previous sign-in's texts, the name among them, are not the next person's.
    home.state().emailController()->setText(kBob.email);
    home.state().otpController()->setText(QStringLiteral("123456"));
    home.state().displayNameController()->setText(QStringLiteral("Bob"));
    home.rebuild();
    home.click(home.item("addAccountButton"));
    QCOMPARE(home.state().homeScreen(), MeshHomePageState::AccountGate);
    QVERIFY(!home.state().emailMode());
    QVERIFY(!home.state().otpSent());
    QVERIFY(home.state().accountError().isEmpty());
    QVERIFY(shown(home.item("gateCancel")));
    QVERIFY(!shown(home.item("gateError")));
    // The email field belongs to the step after the intro, so the test moves on to see it empty on
    // screen. The code and the name are checked through their controllers.
    home.click(home.item("gateContinue"));
    QVERIFY(shown(home.item("gateEmail")));
    QCOMPARE(home.item("gateEmail")->property("text").toString(), QString());
    for (TextField* field : {home.state().emailController(), home.state().otpController(),
                             home.state().displayNameController()}) {
      QCOMPARE(field->text(), QString());
    }

    // "Cancelar" from the intro: the signed-in account's Accounts tab, as it was.
    home.click(home.item("gateBack"));
    home.click(home.item("gateCancel"));
    QCOMPARE(home.state().homeScreen(), MeshHomePageState::Tabs);
    QCOMPARE(home.state().shownTab(), 1);
    QCOMPARE(home.state().account()->id, kBob.id);
    QVERIFY(shown(test::findItem(home.item("accountCard1"), "activeMark")));
  }

  // Both directions are tried: text set on the controller reaches the field, and a key typed in
  // the field reaches the controller.
  void sshUserFieldEditsTheController() {
    HomeWindow home({1100, 760});
    showTab(home, 2);
    QQuickItem* field = home.item("sshUserField");
    QCOMPARE(field->property("text").toString(), QStringLiteral("meshop"));
    home.state().sshUserController()->setText(QStringLiteral("root"));
    home.settle();
    QCOMPARE(field->property("text").toString(), QStringLiteral("root"));

    field->forceActiveFocus();
    // End puts the cursor after "root", so the typed 2 gives "root2" wherever the cursor was
    // before.
    QTest::keyClick(home.window(), Qt::Key_End);
    QTest::keyClick(home.window(), Qt::Key_2);
    QCOMPARE(home.state().sshUserController()->text(), QStringLiteral("root2"));
  }

  void englishLanguageRowPickerAndPrivacyLink() {
    // The messenger and the native side are declared before the window, so they are destroyed
    // after it and the state never holds a pointer to a messenger that is gone.
    testing::TestMessenger messenger;
    testing::NativeSide native(messenger);
    native.answers["openURL"] = channels::MethodSuccess{true};
    HomeWindow home({1100, 760});
    home.state().setMessenger(&messenger.app());
    L::setLang(AppLang::en);
    QmlTexts::instance()->sync();
    showTab(home, 2);

    QCOMPARE(home.item("languageLabel")->property("text").toString(), QStringLiteral("English"));
    QCOMPARE(home.item("languageLabel")->property("color").value<QColor>(), schemeColor("onSurfaceVariant"));
    home.click(home.item("languageRow"));
    QObject* picker = home.object("languagePicker");
    QVERIFY(picker->property("opened").toBool());
    const QVariantList options = picker->property("options").toList();
    // The positions matter below: 0 Español, 1 Català, 2 English, 3 Cancel, matching the items
    // option0 to option3.
    QCOMPARE(labelsOf(picker), QStringList({QStringLiteral("Español"), QStringLiteral("Català"),
                                            QStringLiteral("English"), QStringLiteral("Cancel")}));
    QVERIFY(options.at(2).toMap().value(QStringLiteral("selected")).toBool());
    QVERIFY(!options.at(0).toMap().value(QStringLiteral("selected")).toBool());
    // The current language ends with a check mark in the primary colour; the others do not.
    QQuickItem* mark = test::findItem(home.anywhere("option2"), "selectedMark");
    QVERIFY(shown(mark));
    QCOMPARE(mark->property("name").toString(), QStringLiteral("check"));
    QCOMPARE(mark->property("color").value<QColor>(), schemeColor("primary"));
    QVERIFY(!shown(test::findItem(home.anywhere("option0"), "selectedMark")));
    const auto checked = [&](const char* option) {
      return home.anywhere(option)->property("marked").toBool();
    };
    QVERIFY(checked("option2"));
    QVERIFY(!checked("option0"));
    home.click(home.anywhere("option3"));  // Cancel changes nothing
    QTRY_VERIFY(!picker->property("visible").toBool());
    QCOMPARE(L::lang(), AppLang::en);

    home.click(home.item("privacyRow"));
    // Polled, because the request may reach the native side after the click has returned. The
    // privacy address carries the language, "/en/privacy/", while the two sites opened below end
    // in a plain "/".
    QTRY_COMPARE(native.opened.size(), 1);
    QCOMPARE(native.opened.front(),
             QStringLiteral("https://") + home.state().productWebHost() + QStringLiteral("/en/privacy/"));

    home.click(home.item("websiteRow"));
    home.click(home.item("makerRow"));
    // The count includes the privacy page already opened: 1 + 2 = 3. Waiting for all three makes
    // at(1) and at(2) valid, in the order of the clicks.
    QTRY_COMPARE(native.opened.size(), 3);
    QCOMPARE(native.opened.at(1), QStringLiteral("https://") + home.state().productWebHost() + "/");
    QCOMPARE(native.opened.at(2), QStringLiteral("https://") + home.state().makerWebHost() + "/");
  }

  void choosingALanguageClosesThePickerFirst() {
    HomeWindow home({1100, 760});
    showTab(home, 2);
    home.click(home.item("languageRow"));
    QObject* picker = home.object("languagePicker");
    // Empty until the first changed() arrives, then whether the picker was open at that moment.
    // Later signals are ignored, as the picker may have been replaced by then. If no signal came,
    // the empty value would differ from false and the test would fail as well.
    std::optional<bool> openWhenSet;
    QObject watching;  // goes before openWhenSet: the home screen's removal also says changed()
    connect(&home.state(), &MeshHomePageState::changed, &watching, [&] {
      if (!openWhenSet) openWhenSet = picker->property("opened").toBool();
    });
    home.click(home.anywhere("option1"));  // Català
    QCOMPARE(openWhenSet, std::optional<bool>(false));
    QCOMPARE(L::lang(), AppLang::ca);
    QTRY_COMPARE(home.item("languageLabel")->property("text").toString(), QStringLiteral("Català"));
  }

  void languagePickerByKeyboard() {
    HomeWindow home({1100, 760});
    showTab(home, 2);
    // The Tab reason makes this count as keyboard focus, which is what the ring checked at the end
    // depends on.
    home.item("languageRow")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(home.window(), Qt::Key_Return);
    QObject* picker = home.object("languagePicker");
    QTRY_VERIFY(picker->property("opened").toBool());
    QQuickItem* english = home.anywhere("option2");
    // Bounded, so that a lost focus fails the check below instead of looping for ever; with four
    // options, six presses are enough for a full round.
    for (int i = 0; i < 6 && !english->hasActiveFocus(); ++i) QTest::keyClick(home.window(), Qt::Key_Tab);
    QVERIFY(english->hasActiveFocus());
    QTest::keyClick(home.window(), Qt::Key_Space);
    QTRY_COMPARE(L::lang(), AppLang::en);
    // The screen is built again in English; the keyboard is back on the language row, with
    // its ring, not on the SSH user field at the top (where the next key would type).
    QTRY_COMPARE(home.item("languageLabel")->property("text").toString(), QStringLiteral("English"));
    // Looked up only once the English label is there: the screen has been built again, and a row
    // fetched earlier could belong to the old one.
    QQuickItem* row = home.item("languageRow");
    QTRY_VERIFY(row->hasActiveFocus());
    QVERIFY(row->property("visualFocus").toBool());
    QCOMPARE(row->property("title").toString(), QStringLiteral("Language"));
  }

  void resetIgnoresTapsWhileBusyButDiagnosticsCopy() {
    testing::TestMessenger messenger;
    testing::NativeSide native(messenger);
    HomeWindow home({1100, 760});
    home.state().setMessenger(&messenger.app());
    showTab(home, 2);
    TestPeer::setBusy(home.state(), true);
    home.rebuild();

    QVERIFY(!home.item("resetVpnRow")->isEnabled());
    home.click(home.item("resetVpnRow"));
    // An absence cannot be polled for, so a wrongly sent reset gets a moment to arrive before the
    // calls are checked.
    QTest::qWait(30);
    QVERIFY(!native.calls.contains(QStringLiteral("reset")));

    // Cleared first, so text left by an earlier test cannot pass for the copied diagnostics.
    QGuiApplication::clipboard()->clear();
    home.click(home.item("copyDiagnosticsRow"));
    QCOMPARE(QGuiApplication::clipboard()->text(), home.state().vpnDebug());
    QCOMPARE(home.state().toast()->message(), QStringLiteral("Diagnóstico copiado"));
  }

  void declarationRowAfterAcceptanceOpensTheReviewPage() {
    HomeWindow home({1100, 760});
    showTab(home, 2);
    QCOMPARE(home.item("consentRow")->property("subtitle").toString(),
             QStringLiteral("Ya has aceptado esta declaración."));
    home.click(home.item("consentRow"));
    QVERIFY(home.state().consentPageOpen());
    QVERIFY(shown(home.item("consentClose")));
    home.click(home.item("consentClose"));
    QVERIFY(!home.state().consentPageOpen());

    // The same row with the declaration not accepted: its subtitle now asks for a review instead
    // of confirming one.
    TestPeer::setConsent(home.state(), false, false, true);
    home.rebuild();
    QCOMPARE(home.item("consentRow")->property("subtitle").toString(),
             QStringLiteral("Antes de conectar, revisa qué datos envía tarnel al servidor de control de tu red."));
  }

  // The switch and the state must follow each other: the tap has to reach autoConnect(), and a
  // later change of the state has to reach the switch.
  void autoConnectSwitchFollowsTheController() {
    HomeWindow home({1100, 760});
    showTab(home, 2);
    QQuickItem* toggle = home.item("autoConnectSwitch");
    QVERIFY(!toggle->property("checked").toBool());
    home.click(toggle);
    QVERIFY(home.state().autoConnect());
    // Preferences applied later move the switch too: its binding survived the tap.
    home.state().setAutoConnect(false);
    home.settle();
    QVERIFY(!toggle->property("checked").toBool());
  }

  // On a short window, moving through the tab with the keyboard scrolls the focused row into
  // view and back.
  void tabKeyScrollsTheFocusedRowIntoView() {
    HomeWindow home({1100, 320});
    showTab(home, 2);
    QQuickItem* tab = home.item("settingsTab");
    QQuickItem* maker = home.item("makerRow");
    // The whole row must fit, measured in the tab's coordinates. In a tab 320 high, a row from 300
    // to 348 is out of view because its bottom passes 320.
    const auto inView = [&](QQuickItem* row) {
      const QRectF r = row->mapRectToItem(tab, QRectF(0, 0, row->width(), row->height()));
      return r.top() >= 0 && r.bottom() <= tab->height();
    };
    // The starting condition: if the row were already in view, the test would pass without any
    // scrolling.
    QVERIFY(!inView(maker));
    for (int i = 0; i < 30 && !maker->hasActiveFocus(); ++i) QTest::keyClick(home.window(), Qt::Key_Tab);
    QVERIFY(maker->hasActiveFocus());
    QVERIFY(inView(maker));

    QQuickItem* field = home.item("sshUserField");
    // Still Tab, not Shift+Tab: focus runs past the end and comes round to the field at the top,
    // so the tab has to scroll back up.
    for (int i = 0; i < 30 && !field->hasActiveFocus(); ++i) QTest::keyClick(home.window(), Qt::Key_Tab);
    QVERIFY(field->hasActiveFocus());
    QVERIFY(inView(field));
  }

  void textsInEveryLanguage_data() {
    // The language travels as an int and is cast back to AppLang in the test. The values of each
    // row must follow the order of these columns.
    QTest::addColumn<int>("lang");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("add");
    QTest::newRow("es") << int(AppLang::es) << "Cuentas" << "Añadir otra cuenta";
    QTest::newRow("ca") << int(AppLang::ca) << "Comptes" << "Afegeix un altre compte";
    QTest::newRow("en") << int(AppLang::en) << "Accounts" << "Add another account";
  }
  void textsInEveryLanguage() {
    QFETCH(int, lang);
    QFETCH(QString, heading);
    QFETCH(QString, add);
    // Language first, then the sync that passes it to the QML texts, and only then the window, so
    // the tab is built in that language from the start.
    L::setLang(static_cast<AppLang>(lang));
    QmlTexts::instance()->sync();
    HomeWindow home({1100, 760});
    showTab(home, 1);
    QCOMPARE(home.item("accountsHeading")->property("text").toString(), heading);
    QCOMPARE(home.item("addAccountButton")->property("text").toString(), add);
  }

};

// Makes the application object and runs the private slots in the order they are declared, with
// init() before each test.
QTEST_MAIN(TabsTest)
#include "tabs_test.moc"
