// Two accounts through the real interface: sign in to both, switch, sign out of one, delete the
// other, sign in again, change the language and the SSH user, restart and find the preferences
// applied from the account service. The sessions live in the real secure-storage plugin.
#include <QClipboard>
#include <QTemporaryDir>
#include <QtTest>

#include "account_service.h"
#include "support/home_fixture.h"
#include "accounts/preferences_store.h"
#include "secure_storage_channel.h"
#include "support/await.h"
#include "support/test_messenger.h"

using namespace std::chrono_literals;
using namespace tarnel;
using test::HomeWindow;
using test::shown;

namespace {

constexpr int kWait = 15000;

void typeInto(HomeWindow& home, const QString& field, const QString& text) {
  QQuickItem* item = home.item(field);
  QVERIFY2(shown(item), qPrintable(field));
  home.settle();  // a field that just appeared is placed by the next layout pass
  home.click(item);
  QTRY_VERIFY2(item->hasActiveFocus(), qPrintable(field));
  QTest::keyClick(home.window(), Qt::Key_A, Qt::ControlModifier);
  for (const QChar c : text) QTest::keyClick(home.window(), c.toLatin1());
  home.settle();
}

// From the gate's first screen to the signed-in home screen.
void signIn(HomeWindow& home, testing::AccountService& service, const QString& email) {
  home.click(home.item("gateContinue"));
  typeInto(home, "gateEmail", email);
  home.click(home.item("gateSend"));
  QTRY_VERIFY2_WITH_TIMEOUT(shown(home.item("gateCode")), qPrintable(home.state().accountError()),
                            kWait);
  typeInto(home, "gateCode", service.codeFor(email));
  home.click(home.item("gateSignIn"));
  QTRY_VERIFY2_WITH_TIMEOUT(home.state().homeScreen() != MeshHomePageState::AccountGate,
                            qPrintable(home.state().accountError()), kWait);
  QCOMPARE(home.state().account()->email, email);
}

void chooseAccountOption(HomeWindow& home, int row, const QString& label) {
  home.click(home.item(QStringLiteral("accountRow%1").arg(row)));
  QObject* dialog = home.object("accountOptionsDialog");
  QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), kWait);
  const QVariantList options = dialog->property("options").toList();
  for (int i = 0; i < options.size(); ++i) {
    if (options.at(i).toMap().value(QStringLiteral("label")).toString() == label) {
      // The options are placed once the dialog has opened; on a busy machine that can take a
      // few frames more.
      home.settle(100);
      home.click(home.anywhere(QStringLiteral("option%1").arg(i)));
      QTRY_VERIFY_WITH_TIMEOUT(!dialog->property("opened").toBool(), kWait);
      return;
    }
  }
  QFAIL(qPrintable(QStringLiteral("no option ") + label));
}

}  // namespace

class AccountsEndToEndTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::unique_ptr<testing::AccountService> service_;
  std::unique_ptr<tarnel::testing::TestMessenger> messenger_;
  std::unique_ptr<secure_storage::SecureStorageChannel> storage_;

  // Waits until no action runs (such as the list's reload after start-up): the window goes
  // only then, as an action never ends once its controller is gone.
  static bool idle(HomeWindow& home) {
    return QTest::qWaitFor([&] { return !home.state().busy() && !home.state().accountBusy(); }, kWait);
  }

  // The real interface, started afresh over the same stores; the caller waits for start-up.
  static std::unique_ptr<HomeWindow> start() {
    auto home = std::make_unique<HomeWindow>(QSize(1100, 760));
    Timings timings;
    timings.prefsDebounce = 300ms;  // two quick taps land well inside it, even on a busy machine
    home->state().setTimings(timings);
    return home;
  }

 private slots:
  void initTestCase() {
    QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
    PreferencesStore::setDirectoryForTests(dir_.path());
    service_ = std::make_unique<testing::AccountService>(dir_.path());
    messenger_ = std::make_unique<tarnel::testing::TestMessenger>();
    storage_ = std::make_unique<secure_storage::SecureStorageChannel>(messenger_->native());
    MeshHomePageState::setEnvironment(&messenger_->app(), nullptr);
    MeshHomePageState::setAccountServiceUrlForTests(service_->url());
    L::setLang(AppLang::es);
    QmlTexts::instance()->sync();
  }

  void cleanupTestCase() {
    MeshHomePageState::setEnvironment(nullptr, nullptr);
    MeshHomePageState::setAccountServiceUrlForTests({});
  }

  void severalAccountsFromSignInToRestart() {
    const QString ana = QStringLiteral("ana@example.com");
    const QString bob = QStringLiteral("bob@example.com");
    auto home = start();
    QTRY_VERIFY_WITH_TIMEOUT(!home->state().loading(), kWait);
    QCOMPARE(home->state().homeScreen(), MeshHomePageState::AccountGate);
    QVERIFY(!shown(home->item("gateCancel")));

    // The first account, then the data declaration.
    signIn(*home, *service_, ana);
    QCOMPARE(home->state().homeScreen(), MeshHomePageState::ConsentGate);
    home->click(home->item("consentAccept"));
    QTRY_COMPARE(home->state().homeScreen(), MeshHomePageState::Tabs);

    // A second account beside it.
    home->click(home->item("tabAccounts"));
    home->click(home->item("addAccountButton"));
    QVERIFY(shown(home->item("gateCancel")));
    signIn(*home, *service_, bob);
    QTRY_COMPARE(home->state().homeScreen(), MeshHomePageState::Tabs);
    QCOMPARE(home->state().accounts().size(), 2);
    QVERIFY(shown(test::findItem(home->item("accountCard1"), "activeMark")));

    // Switch to the first one.
    chooseAccountOption(*home, 0, QStringLiteral("Usar esta cuenta"));
    QTRY_COMPARE_WITH_TIMEOUT(home->state().account()->email, ana, kWait);
    QTRY_VERIFY(!home->state().accountBusy());
    QVERIFY(shown(test::findItem(home->item("accountCard0"), "activeMark")));

    // "Cerrar sesión" in the other account's dialog signs out of that one; the active one stays.
    chooseAccountOption(*home, 1, QStringLiteral("Cerrar sesión"));
    QTRY_COMPARE_WITH_TIMEOUT(home->state().accounts().size(), 1, kWait);
    QTRY_VERIFY(!home->state().accountBusy());
    QCOMPARE(home->state().account()->email, ana);
    QCOMPARE(home->state().homeScreen(), MeshHomePageState::Tabs);

    // Delete the active one, confirming in the dialog that names it: signed out.
    chooseAccountOption(*home, 0, QStringLiteral("Eliminar cuenta"));
    QTRY_VERIFY(shown(home->anywhere("confirmDialogConfirm")));
    QVERIFY(home->object("confirmDialog")->property("text").toString().endsWith(ana));
    home->click(home->anywhere("confirmDialogConfirm"));
    QTRY_COMPARE_WITH_TIMEOUT(home->state().homeScreen(), MeshHomePageState::AccountGate, kWait);
    QCOMPARE(service_->requests(QStringLiteral("DELETE /api/v1/account/")), 1);

    // Back in to the first account; the declaration stays accepted.
    signIn(*home, *service_, ana);
    QTRY_COMPARE(home->state().homeScreen(), MeshHomePageState::Tabs);

    // Change the SSH user and the language in Settings.
    home->click(home->item("tabSettings"));
    typeInto(*home, "sshUserField", QStringLiteral("root"));
    home->click(home->item("languageRow"));
    QTRY_VERIFY(home->object("languagePicker")->property("opened").toBool());
    home->click(home->anywhere("option2"));  // English
    QCOMPARE(L::lang(), AppLang::en);
    // Both changes reach the service.
    const QString token = home->state().sessionToken();
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          const SyncedPreferences saved = testing::await(service_->client().preferences(token));
          return saved.locale == QLatin1String("en") && saved.defaultSshUser == QLatin1String("root");
        }(),
        kWait);

    // The automatic-connection switch flipped twice quickly: one save, with the final value.
    QTest::qWait(200);  // the service's log of those saves has been read
    const int saves = service_->requests(QStringLiteral("PUT /api/v1/account/preferences"));
    QQuickItem* toggle = home->item("autoConnectSwitch");
    const QPoint centre =
        toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2)).toPoint();
    QTest::mouseClick(home->window(), Qt::LeftButton, {}, centre);
    QVERIFY(home->state().autoConnect());
    QTest::mouseClick(home->window(), Qt::LeftButton, {}, centre);
    QVERIFY(!home->state().autoConnect());
    QTRY_COMPARE(service_->requests(QStringLiteral("PUT /api/v1/account/preferences")), saves + 1);
    QTest::qWait(400);
    QCOMPARE(service_->requests(QStringLiteral("PUT /api/v1/account/preferences")), saves + 1);
    QVERIFY(!testing::await(service_->client().preferences(token)).autoConnect);

    // Restart: the language and the SSH user come back from the service.
    QVERIFY(idle(*home));
    home.reset();
    L::setLang(AppLang::es);
    QmlTexts::instance()->sync();
    home = start();
    QTRY_VERIFY_WITH_TIMEOUT(!home->state().loading(), kWait);
    QCOMPARE(home->state().homeScreen(), MeshHomePageState::Tabs);
    QCOMPARE(home->state().account()->email, ana);
    QCOMPARE(L::lang(), AppLang::en);
    QCOMPARE(home->state().sshUserController()->text(), QStringLiteral("root"));
    home->click(home->item("tabSettings"));
    QTRY_COMPARE(home->item("languageLabel")->property("text").toString(), QStringLiteral("English"));
    QCOMPARE(home->item("sshUserField")->property("text").toString(), QStringLiteral("root"));
    QVERIFY(idle(*home));
  }
};

QTEST_MAIN(AccountsEndToEndTest)
#include "accounts_end_to_end_test.moc"
