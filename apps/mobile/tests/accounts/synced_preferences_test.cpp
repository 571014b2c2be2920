// The synced preferences: applied from the service without being saved back, saved once per
// burst of changes with the values of the moment the save runs, never with a device name.
#include <QTest>

#include "flow_support.h"
#include "l10n/l10n.h"

namespace tarnel {

using testing::await;

namespace {

const QString kSaves = QStringLiteral("PUT /api/v1/account/preferences");

// Signed in to one account whose stored preferences are `stored`.
struct Fixture : testing::AccountsFixture {
  testing::MemorySecureStorage memory{channels.native()};
  AccountSessionBundle bundle;

  explicit Fixture(const SyncedPreferences& stored = {QStringLiteral("es"), {}, {}, false}) {
    bundle = storedAccounts({QStringLiteral("ana@example.org")})[0];
    await(service.client().savePreferences(bundle.token, stored));
    await(controller.initializeAccount());
  }

  SyncedPreferences saved() { return await(service.client().preferences(bundle.token)); }
  int saves() const { return service.requests(kSaves) - 1; }  // less the fixture's own
  // Long enough for a pending save to have run.
  void settle() {
    QTest::qWait(static_cast<int>(4 * controller.timings().prefsDebounce.count()));
  }
};

}  // namespace

class SyncedPreferencesTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { L::setLang(AppLang::es); }

  void burstOfChangesSavesOnceWithTheFinalValues() {
    Fixture fx;
    for (const char* typed : {"r", "ro", "roo", "root"})
      fx.controller.sshUserController()->setText(QString::fromLatin1(typed));
    // Read when the timer fires, not when the last change scheduled it.
    fx.controller.setAutoConnect(true);
    L::setLang(AppLang::en);

    QVERIFY(QTest::qWaitFor([&] { return fx.saves() == 1; }, 5000));
    fx.settle();
    QCOMPARE(fx.saves(), 1);
    QCOMPARE(fx.saved(), (SyncedPreferences{QStringLiteral("en"), {}, QStringLiteral("root"), true}));
  }

  void savedRecordNeverCarriesTheDeviceName() {
    Fixture fx({QStringLiteral("es"), QStringLiteral("old laptop"), QStringLiteral("meshop"), false});
    fx.controller.deviceNameController()->setText(QStringLiteral("desk"));
    QVERIFY(QTest::qWaitFor([&] { return fx.saves() == 1; }, 5000));
    QCOMPARE(fx.saved().deviceName, QString());
  }

  void appliedPreferencesAreNotSavedBack() {
    Fixture fx;
    fx.controller.applySyncedPreferences({QStringLiteral("ca"), QStringLiteral("x"),
                                          QStringLiteral("admin"), true});
    QCOMPARE(fx.controller.sshUserController()->text(), QStringLiteral("admin"));
    QVERIFY(fx.controller.autoConnect());
    QCOMPARE(L::lang(), AppLang::ca);
    fx.settle();
    QCOMPARE(fx.saves(), 0);
  }

  void emptyUserAndUnknownLocaleKeepTheCurrentValues() {
    Fixture fx;
    fx.controller.sshUserController()->setText(QStringLiteral("deploy"));
    L::setLang(AppLang::ca);
    fx.controller.setAutoConnect(true);
    fx.controller.applySyncedPreferences({QStringLiteral("fr"), {}, {}, false});
    QCOMPARE(fx.controller.sshUserController()->text(), QStringLiteral("deploy"));
    QCOMPARE(L::lang(), AppLang::ca);
    QVERIFY(!fx.controller.autoConnect());
  }

  void setLocale_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("selected");
    QTest::newRow("ca") << QStringLiteral("ca") << QStringLiteral("ca");
    QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("en");
    QTest::newRow("es") << QStringLiteral("es") << QStringLiteral("es");
    QTest::newRow("unknown") << QStringLiteral("pt") << QStringLiteral("es");
  }
  void setLocale() {
    QFETCH(QString, code);
    QFETCH(QString, selected);
    Fixture fx;
    L::setLang(AppLang::en);
    fx.controller.setLocale(code);
    QCOMPARE(L::code(L::lang()), selected);
    QVERIFY(QTest::qWaitFor([&] { return fx.saves() == 1; }, 5000));
    QCOMPARE(fx.saved().locale, selected);
  }

  void nothingIsSavedWhileSignedOut() {
    testing::AccountsFixture fx;
    testing::MemorySecureStorage memory{fx.channels.native()};
    await(fx.controller.initializeAccount());
    QVERIFY(!fx.controller.account());
    fx.controller.setLocale(QStringLiteral("ca"));
    fx.controller.sshUserController()->setText(QStringLiteral("root"));
    QTest::qWait(static_cast<int>(4 * fx.controller.timings().prefsDebounce.count()));
    QCOMPARE(fx.service.requests(kSaves), 0);
  }

  void failedSaveIsShownOnce() {
    Fixture fx;
    fx.service.addFault("{\"path\":\"/api/v1/account/preferences\",\"method\":\"PUT\",\"status\":503}");
    QStringList shown;
    QObject::connect(fx.controller.toast(), &ToastQueue::shown,
                     [&](const QString& text) { shown << text; });
    fx.controller.sshUserController()->setText(QStringLiteral("root"));
    QVERIFY(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 5000));
    fx.settle();
    QCOMPARE(shown, QStringList{QStringLiteral("HTTP 503")});
  }

  // The screen goes (the window closes, the session ends) while a change waits for its save:
  // the save starts at once, with the values of that moment, and reports nothing afterwards.
  void removalOfTheScreenSendsThePendingSave() {
    Fixture fx;
    Timings timings = fx.controller.timings();
    timings.prefsDebounce = std::chrono::hours(1);  // only the removal can start the save
    fx.controller.setTimings(timings);
    fx.controller.sshUserController()->setText(QStringLiteral("root"));
    fx.controller.setAutoConnect(true);
    fx.controller.detach();
    QVERIFY(QTest::qWaitFor([&] { return fx.saves() == 1; }, 30000));
    QCOMPARE(fx.saved(), (SyncedPreferences{QStringLiteral("es"), {}, QStringLiteral("root"), true}));
  }

  void removalOfTheScreenWithNothingPendingSavesNothing() {
    Fixture fx;
    fx.controller.sshUserController()->setText(QStringLiteral("root"));
    QVERIFY(QTest::qWaitFor([&] { return fx.saves() == 1; }, 30000));
    fx.controller.detach();
    fx.settle();
    QCOMPARE(fx.saves(), 1);
  }

  // A change still waiting for its save when the account leaves (another one becomes active,
  // or it signs out) is saved to the account it was made on, with that account's token; the
  // account that follows keeps its own preferences.
  void pendingSaveStaysWithItsAccount_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("switch") << QStringLiteral("switch");
    QTest::newRow("another added beside") << QStringLiteral("sign-in");
    QTest::newRow("sign-out") << QStringLiteral("sign-out");
  }
  void pendingSaveStaysWithItsAccount() {
    QFETCH(QString, how);
    using testing::kAna;
    using testing::kBo;
    testing::Fixture fx;
    Timings timings = fx.controller.timings();
    timings.prefsDebounce = std::chrono::hours(1);  // the timer itself never sends it here
    fx.controller.setTimings(timings);
    const AccountSessionBundle ana = fx.service.signIn(kAna);
    const AccountSessionBundle bo = fx.service.signIn(kBo);
    const SyncedPreferences boStored{QStringLiteral("en"), {}, QStringLiteral("bo-admin"), false};
    await(fx.service.client().savePreferences(ana.token, {QStringLiteral("es"), {}, QStringLiteral("ana"), false}));
    await(fx.service.client().savePreferences(bo.token, boStored));
    fx.storeSessions(how == QLatin1String("sign-in")
                         ? testing::sessionsText({{ana.account.id, ana.token}})
                         : testing::sessionsText({{ana.account.id, ana.token}, {bo.account.id, bo.token}}));
    fx.storeEmail(kAna);
    await(fx.controller.initializeAccount());
    QCOMPARE(fx.controller.account()->email, kAna);
    const int saves = fx.service.requests(kSaves);

    fx.controller.sshUserController()->setText(QStringLiteral("root"));
    fx.controller.setAutoConnectFromSwitch(true);
    QCOMPARE(fx.replaceActive(how, kBo), kBo);
    fx.controller.detach();  // sends whatever is still waiting

    QVERIFY(QTest::qWaitFor([&] { return fx.service.requests(kSaves) > saves; }, 30000));
    QTest::qWait(static_cast<int>(4 * testing::shortTimings().prefsDebounce.count()));
    QCOMPARE(fx.service.requests(kSaves), saves + 1);
    const auto savedFor = [&](const QString& email) {
      return await(fx.service.client().preferences(fx.service.signIn(email).token));
    };
    QCOMPARE(savedFor(kAna), (SyncedPreferences{QStringLiteral("es"), {}, QStringLiteral("root"), true}));
    QCOMPARE(savedFor(kBo), boStored);
  }

  void failedSaveAfterTheRemovalShowsNothing() {
    Fixture fx;
    fx.service.addFault("{\"path\":\"/api/v1/account/preferences\",\"method\":\"PUT\",\"status\":503}");
    int shown = 0;
    QObject::connect(fx.controller.toast(), &ToastQueue::shown, [&] { ++shown; });
    fx.controller.sshUserController()->setText(QStringLiteral("root"));
    fx.controller.detach();
    QVERIFY(QTest::qWaitFor([&] { return fx.service.requests(kSaves) == 2; }, 30000));
    fx.settle();
    QCOMPARE(shown, 0);
  }
};

}  // namespace tarnel

QTEST_GUILESS_MAIN(tarnel::SyncedPreferencesTest)
#include "synced_preferences_test.moc"
