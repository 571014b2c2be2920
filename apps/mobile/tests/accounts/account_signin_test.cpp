// The start-up check of the stored sessions and sign-in by one-time code, against the local
// account service, with the sessions in an in-memory secure store (failing on demand).
#include <QDir>
#include <QLockFile>
#include <QSignalSpy>
#include <QTest>

#include "accounts/preferences_store.h"
#include "core/errors.h"
#include "devices/node_list_reader.h"
#include "vpn/consent.h"
#include "flow_support.h"
#include "l10n/l10n.h"

namespace tarnel {

using testing::await;
using testing::emails;
using testing::fault;
using testing::Fixture;
using testing::kAna;
using testing::kBo;
using testing::sessionsText;

class AccountSignInTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { L::setLang(AppLang::es); }

  // ---- Start-up check ------------------------------------------------------------------------

  void storedEmailChoosesTheActiveAccount_data() {
    QTest::addColumn<QString>("storedEmail");
    QTest::addColumn<QString>("active");
    QTest::newRow("stored e-mail of the second") << kBo << kBo;
    QTest::newRow("no stored e-mail") << QString() << kAna;
    QTest::newRow("stored e-mail of no stored account") << QStringLiteral("x@example.org") << kAna;
  }
  void storedEmailChoosesTheActiveAccount() {
    QFETCH(QString, storedEmail);
    QFETCH(QString, active);
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna, kBo});
    const QString before = fx.storedSessions();
    if (!storedEmail.isEmpty()) fx.storeEmail(storedEmail);

    await(fx.controller.initializeAccount());

    QVERIFY(!fx.controller.loading());
    QCOMPARE(fx.controller.account()->email, active);
    QCOMPARE(fx.controller.sessionToken(), bundles[active == kAna ? 0 : 1].token);
    QCOMPARE(emails(fx.controller.accounts()), (QStringList{kAna, kBo}));
    QCOMPARE(fx.storedSessions(), before);
    QCOMPARE(fx.controller.accountError(), QString());
  }

  void refusedSessionLeavesTheStore_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("403") << 403;
    QTest::newRow("401") << 401;
  }
  void refusedSessionLeavesTheStore() {
    QFETCH(int, status);
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna, kBo});
    fx.storeEmail(kAna);
    Json once = Json::parse(fault("/api/v1/account/me", status, QStringLiteral("revoked")).toStdString());
    once["count"] = 1;
    fx.service.addFault(QByteArray::fromStdString(once.dump()));

    await(fx.controller.initializeAccount());

    QCOMPARE(fx.storedSessions(), sessionsText({{bundles[1].account.id, bundles[1].token}}));
    QCOMPARE(emails(fx.controller.accounts()), QStringList{kBo});
    QCOMPARE(fx.controller.account()->email, kBo);
    QCOMPARE(fx.controller.accountError(), QString());
  }

  void failedCheckKeepsEverything_data() {
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<QString>("error");
    QTest::newRow("service down") << QByteArray() << QStringLiteral("El servidor no escucha en esa URL");
    QTest::newRow("an account's check fails")
        << fault("/api/v1/account/me", 500, QStringLiteral("db down")) << QStringLiteral("db down");
    QTest::newRow("preferences fail")
        << fault("/api/v1/account/preferences", 502) << QStringLiteral("HTTP 502");
  }
  void failedCheckKeepsEverything() {
    QFETCH(QByteArray, fault);
    QFETCH(QString, error);
    Fixture fx;
    fx.storedAccounts({kAna, kBo});
    fx.storeEmail(kBo);
    const QString before = fx.storedSessions();
    if (fault.isEmpty()) {
      fx.service.stop();
    } else {
      fx.service.addFault(fault);
    }
    fx.memory.calls.clear();

    await(fx.controller.initializeAccount());

    QCOMPARE(fx.storedSessions(), before);
    QCOMPARE(fx.storedEmail(), kBo);
    QVERIFY(!fx.controller.account());
    QCOMPARE(fx.controller.accountError(), error);
    QVERIFY(!fx.controller.loading());
  }

  void checkThatChangesNothingWritesNothing_data() {
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("nothing stored") << QStringList{};
    QTest::newRow("two valid sessions") << QStringList{kAna, kBo};
  }
  void checkThatChangesNothingWritesNothing() {
    QFETCH(QStringList, stored);
    Fixture fx;
    if (!stored.isEmpty()) fx.storedAccounts(stored);
    fx.memory.calls.clear();
    await(fx.controller.initializeAccount());
    QCOMPARE(emails(fx.controller.accounts()), stored);
    QVERIFY(!fx.wrote());
  }

  // A 2xx `me` whose account has no text id would key every session the same: the check is
  // abandoned instead, and nothing is written.
  void meWithoutAnIdAbandonsTheCheck_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("an array") << QByteArray("[]");
    QTest::newRow("an empty 200") << QByteArray();
    QTest::newRow("a number id") << QByteArray(R"({"id":42,"email":"ana@example.org"})");
    QTest::newRow("an empty id") << QByteArray(R"({"id":"","email":"ana@example.org"})");
  }
  void meWithoutAnIdAbandonsTheCheck() {
    QFETCH(QByteArray, answer);
    Fixture fx;
    fx.storedAccounts({kAna, kBo});
    const QString before = fx.storedSessions();
    Json rule{{"path", "/api/v1/account/me"}, {"status", 200}};
    if (!answer.isEmpty()) rule["body"] = answer.toStdString();
    fx.service.addFault(QByteArray::fromStdString(rule.dump()));
    fx.memory.calls.clear();

    await(fx.controller.initializeAccount());

    QCOMPARE(fx.controller.accountError(), QStringLiteral("El servidor devolvió una sesión inválida"));
    QVERIFY(!fx.controller.account());
    QVERIFY(!fx.wrote());
    QCOMPARE(fx.storedSessions(), before);
  }

  void signInAnswerWithoutAnIdIsRefused_data() {
    QTest::addColumn<QByteArray>("account");
    QTest::newRow("an array") << QByteArray("[]");
    QTest::newRow("null") << QByteArray("null");
    QTest::newRow("a number id") << QByteArray(R"({"id":42,"email":"bo@example.org"})");
  }
  void signInAnswerWithoutAnIdIsRefused() {
    QFETCH(QByteArray, account);
    Fixture fx;
    fx.storedAccounts({kAna});
    const QString before = fx.storedSessions();
    const Json body{{"token", "fresh-token"}, {"account", Json::parse(account.toStdString())}};
    fx.service.addFault(QByteArray::fromStdString(
        Json{{"path", "/api/v1/account/otp/verify"}, {"status", 200}, {"body", body.dump()}}.dump()));
    fx.memory.calls.clear();

    QCOMPARE(fx.signInAtGate(kBo), QStringLiteral("El servidor devolvió una sesión inválida"));
    QVERIFY(!fx.wrote());
    QCOMPARE(fx.storedSessions(), before);
  }

  // A stored token that cannot go out as a header (an old value with a line break) is a dead
  // session, not a reason to fail every start.
  void unsendableStoredTokenIsADeadSession() {
    Fixture fx;
    const AccountSessionBundle ana = fx.service.signIn(kAna);
    fx.storeSessions(sessionsText({{QStringLiteral("legacy"), QStringLiteral("legacy-token\n")},
                                   {ana.account.id, ana.token}}));

    await(fx.controller.initializeAccount());

    QCOMPARE(fx.controller.accountError(), QString());
    QCOMPARE(fx.controller.account()->id, ana.account.id);
    QCOMPARE(fx.storedSessions(), sessionsText({{ana.account.id, ana.token}}));
  }

  // ---- The service out of reach at start -------------------------------------------------------

  // With sessions stored, a check that cannot reach the service is not a sign-out: the gate's
  // offline state keeps the accounts and retries, more slowly each time, until the service is
  // back.
  void unreachableServiceKeepsTheAccountsAndRetriesUntilItIsBack() {
    using namespace std::chrono_literals;
    Fixture fx;
    Timings timings = testing::shortTimings();
    timings.offlineRetryFirst = 50ms;
    timings.offlineRetryLongest = 400ms;
    fx.controller.setTimings(timings);
    const auto bundles = fx.storedAccounts({kAna, kBo});
    fx.storeEmail(kBo);
    const QString before = fx.storedSessions();
    fx.service.stop();

    await(fx.controller.initializeAccount());

    QVERIFY(fx.controller.offline());
    QVERIFY(!fx.controller.account());
    QVERIFY(!fx.controller.loading() && !fx.controller.checkingAccounts());
    QCOMPARE(fx.controller.homeScreen(), MeshHomePageState::AccountGate);
    QCOMPARE(fx.controller.accountError(), QStringLiteral("El servidor no escucha en esa URL"));
    QCOMPARE(fx.storedSessions(), before);
    // Each failed retry waits twice as long as the one before, up to the longest wait.
    QTimer& retry = TestPeer::offlineRetryTimer(fx.controller);
    for (const int expected : {50, 100, 200, 400, 400}) {
      QVERIFY(retry.isActive());
      QCOMPARE(retry.interval(), expected);
      fx.controller.gateRetry();  // "Reintentar": the check now, not when the timer fires
      QVERIFY(fx.controller.checkingAccounts());
      QVERIFY(QTest::qWaitFor([&] { return !fx.controller.checkingAccounts(); }, 30000));
      QVERIFY(fx.controller.offline());
    }
    QCOMPARE(fx.storedSessions(), before);

    fx.service.restart();
    QVERIFY(QTest::qWaitFor([&] { return fx.controller.account().has_value(); }, 30000));
    QCOMPARE(fx.controller.account()->email, kBo);
    QCOMPARE(fx.controller.sessionToken(), bundles[1].token);
    QCOMPARE(emails(fx.controller.accounts()), (QStringList{kAna, kBo}));
    QVERIFY(!fx.controller.offline());
    QVERIFY(!retry.isActive());
    QCOMPARE(fx.controller.homeScreen(), MeshHomePageState::Tabs);
    // As at start: the device list of the account and the VPN status follow.
    QVERIFY(QTest::qWaitFor([&] { return fx.controller.statusQueries > 0; }, 30000));
    QVERIFY(QTest::qWaitFor(
        [&] { return fx.service.requests(QStringLiteral("GET /api/v1/account/nodes")) == 1; },
        30000));
    QCOMPARE(fx.storedSessions(), before);
  }

  // A retry that made its account active shows the tabs while that account's preferences are
  // still on their way; when the user switches to another account meanwhile, the late answer
  // (or its failure) is not applied to the account now active.
  void lateAnswerOfARetryAfterASwitch_data() {
    QTest::addColumn<QByteArray>("slowPreferences");
    QTest::newRow("preferences come late")
        << QByteArray(R"({"path":"/api/v1/account/preferences","method":"GET","count":1,"delay_ms":1500})");
    QTest::newRow("preferences fail late")
        << QByteArray(R"({"path":"/api/v1/account/preferences","method":"GET","count":1,"delay_ms":1500,"status":503})");
  }
  void lateAnswerOfARetryAfterASwitch() {
    QFETCH(QByteArray, slowPreferences);
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna, kBo});
    await(fx.service.client().savePreferences(bundles[0].token, {QStringLiteral("ca"), {}, QStringLiteral("ana"), true}));
    await(fx.service.client().savePreferences(bundles[1].token, {QStringLiteral("es"), {}, QStringLiteral("bo-admin"), false}));
    fx.storeEmail(kAna);
    fx.service.stop();
    await(fx.controller.initializeAccount());
    QVERIFY(fx.controller.offline());

    fx.service.restart();
    fx.service.addFault(slowPreferences);
    fx.controller.gateRetry();
    QVERIFY(QTest::qWaitFor([&] { return fx.controller.account().has_value(); }, 30000));
    QVERIFY(fx.controller.checkingAccounts());
    QCOMPARE(fx.controller.account()->email, kAna);
    await(fx.controller.switchAccount(bundles[1].account));
    QCOMPARE(fx.controller.account()->email, kBo);

    QVERIFY(QTest::qWaitFor([&] { return !fx.controller.checkingAccounts(); }, 30000));
    QVERIFY(fx.controller.account());
    QCOMPARE(fx.controller.account()->email, kBo);
    QCOMPARE(fx.controller.sessionToken(), bundles[1].token);
    QCOMPARE(fx.controller.sshUserController()->text(), QStringLiteral("bo-admin"));
    QVERIFY(!fx.controller.autoConnect());
    QCOMPARE(L::lang(), AppLang::es);
    QVERIFY(!fx.controller.offline());
    QCOMPARE(fx.controller.homeScreen(), MeshHomePageState::Tabs);
  }

  // Only a check that could not be done with sessions stored gives the offline state: not one
  // that found nothing stored or could not read the store, nor one the service refused.
  void offlineStateNeedsStoredSessionsTheServiceDidNotRefuse_data() {
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<QString>("error");
    QTest::newRow("nothing stored, service down") << false << QByteArray() << QString();
    QTest::newRow("store unreadable, service down")
        << true << QByteArray() << QStringLiteral("secure_storage: The keyring is locked");
    QTest::newRow("preferences refused with 401")
        << true << fault("/api/v1/account/preferences", 401, QStringLiteral("expired"))
        << QStringLiteral("expired");
    QTest::newRow("preferences refused with 403")
        << true << fault("/api/v1/account/preferences", 403, QStringLiteral("blocked"))
        << QStringLiteral("blocked");
  }
  void offlineStateNeedsStoredSessionsTheServiceDidNotRefuse() {
    QFETCH(bool, stored);
    QFETCH(QByteArray, fault);
    QFETCH(QString, error);
    Fixture fx;
    if (stored) fx.storedAccounts({kAna});
    if (fault.isEmpty()) {
      fx.service.stop();
    } else {
      fx.service.addFault(fault);
    }
    if (stored && fault.isEmpty()) fx.memory.failure = "The keyring is locked";
    await(fx.controller.initializeAccount());
    QVERIFY(!fx.controller.offline());
    QVERIFY(!TestPeer::offlineRetryTimer(fx.controller).isActive());
    QVERIFY(!fx.controller.account());
    QCOMPARE(fx.controller.accountError(), error);
  }

  // "Iniciar sesión con otra cuenta" ends the retries, and leaves behind a check still running;
  // the stored accounts stay stored beside the one signed in then.
  void signingInWithAnotherAccountFromTheOfflineState() {
    using namespace std::chrono_literals;
    Fixture fx;
    Timings timings = testing::shortTimings();
    timings.offlineRetryFirst = 50ms;
    fx.controller.setTimings(timings);
    const auto bundles = fx.storedAccounts({kAna});
    fx.service.addFault(fault("/api/v1/account/me", 503, QStringLiteral("maintenance")));
    await(fx.controller.initializeAccount());
    QVERIFY(fx.controller.offline());

    // A retry slow to fail, left behind by the user's choice.
    fx.service.clearFaults();
    fx.service.addFault(R"({"path":"/api/v1/account/me","status":503,"delay_ms":400})");
    fx.controller.gateRetry();
    QVERIFY(fx.controller.checkingAccounts());
    fx.controller.gateSignInAnother();
    QVERIFY(!fx.controller.offline() && !fx.controller.checkingAccounts());
    QVERIFY(fx.controller.emailMode() && !fx.controller.otpSent());
    QCOMPARE(fx.controller.accountError(), QString());
    QTest::qWait(800);  // the slow answer has come
    QVERIFY(!fx.controller.offline());
    QCOMPARE(fx.controller.accountError(), QString());
    QVERIFY(!TestPeer::offlineRetryTimer(fx.controller).isActive());
    const int checks = fx.service.requests(QStringLiteral("GET /api/v1/account/me"));
    QTest::qWait(300);  // several retry periods
    QCOMPARE(fx.service.requests(QStringLiteral("GET /api/v1/account/me")), checks);

    fx.service.clearFaults();
    QCOMPARE(fx.signInAtGate(kBo), QString());
    QCOMPARE(fx.controller.account()->email, kBo);
    QCOMPARE(fx.storedSessions(),
             sessionsText({{bundles[0].account.id, bundles[0].token},
                           {fx.controller.account()->id, fx.controller.sessionToken()}}));
  }

  // The user leaves for the sign-in form while the retry is storing what it found (it waits
  // for the sessions lock, which another window holds): the check changes nothing when it ends.
  void checkLeftBehindWhileStoringChangesNothing() {
    Fixture fx;
    fx.storedAccounts({kAna});
    fx.service.stop();
    await(fx.controller.initializeAccount());
    QVERIFY(fx.controller.offline());
    fx.service.restart();
    QLockFile otherWindow(QDir(PreferencesStore::directory()).filePath(QStringLiteral("tarnel.sessions.lock")));
    QVERIFY(otherWindow.tryLock(0));

    fx.controller.gateRetry();
    // The check has confirmed the session and asked for the preferences; it now waits to store.
    QVERIFY(QTest::qWaitFor(
        [&] { return fx.service.requests(QStringLiteral("GET /api/v1/account/preferences")) == 1; },
        30000));
    fx.controller.gateSignInAnother();
    const auto reads = [&] { return std::count(fx.memory.calls.begin(), fx.memory.calls.end(), "read"); };
    const auto readsBefore = reads();
    otherWindow.unlock();
    QVERIFY(QTest::qWaitFor([&] { return reads() > readsBefore; }, 30000));  // it stored

    QVERIFY(!QTest::qWaitFor([&] { return fx.controller.account().has_value(); }, 1000));
    QVERIFY(fx.controller.emailMode());
    QCOMPARE(fx.controller.homeScreen(), MeshHomePageState::AccountGate);
    QCOMPARE(fx.controller.sessionToken(), QString());
  }

  void oldSingleTokenIsRewrittenByAccountId() {
    Fixture fx;
    const AccountSessionBundle ana = fx.service.signIn(kAna);
    fx.storeSessions(ana.token);

    await(fx.controller.initializeAccount());

    QCOMPARE(fx.storedSessions(), sessionsText({{ana.account.id, ana.token}}));
    QCOMPARE(fx.controller.account()->id, ana.account.id);
  }

  void corruptValueIsDroppedOnceRefused() {
    Fixture fx;
    fx.storeSessions(QStringLiteral("{not json"));
    await(fx.controller.initializeAccount());
    QCOMPARE(fx.storedSessions(), QStringLiteral("{}"));
    QVERIFY(!fx.controller.account());
    QCOMPARE(fx.controller.accountError(), QString());
  }

  void checkAppliesTheActiveAccountsPreferences() {
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna});
    await(fx.service.client().savePreferences(
        bundles[0].token, SyncedPreferences{QStringLiteral("ca"), {}, QStringLiteral("root"), true}));

    await(fx.controller.initializeAccount());

    QCOMPARE(L::lang(), AppLang::ca);
    QCOMPARE(fx.controller.sshUserController()->text(), QStringLiteral("root"));
    QVERIFY(fx.controller.autoConnect());
    QTest::qWait(3 * fx.controller.timings().prefsDebounce.count());
    // Only the test's own save above: applying them saved nothing back.
    QCOMPARE(fx.service.requests(QStringLiteral("PUT /api/v1/account/preferences")), 1);
  }

  // The check asks for the chosen account's device list together with its preferences: the
  // list is in as soon as start-up makes the account active, and a later refresh asks anew.
  void startUpHasTheDeviceListWhenTheAccountBecomesActive() {
    const QString nodes = QStringLiteral("GET /api/v1/account/nodes");
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna});
    const QList<MeshDevice> anaDevices =
        NodeListReader().read(await(fx.service.client().nodes(bundles[0].token)));
    QVERIFY(!anaDevices.isEmpty());
    // The preferences come in last, long after the list.
    fx.service.addFault(R"({"path":"/api/v1/account/preferences","count":1,"delay_ms":300})");

    await(fx.controller.bootstrap());

    QCOMPARE(fx.controller.account()->email, kAna);
    // The same devices; their last-seen times may have moved on since the test's own read.
    const auto ids = [](const QList<MeshDevice>& devices) {
      QStringList list;
      for (const MeshDevice& device : devices) list << device.id();
      return list;
    };
    QCOMPARE(ids(fx.controller.devices()), ids(anaDevices));
    QCOMPARE(fx.service.requests(nodes), 2);  // the test's own and the check's
    await(fx.controller.refresh());
    QCOMPARE(fx.service.requests(nodes), 3);
  }

  // What the shell compiles ahead while the loading screen shows: the screen that follows a
  // check of stored sessions, known once they are found; nothing when none are stored.
  void screenAheadWhileTheCheckRuns_data() {
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("ahead");
    QTest::newRow("nothing stored") << false << true << int(MeshHomePageState::Loading);
    QTest::newRow("declaration accepted") << true << true << int(MeshHomePageState::Tabs);
    QTest::newRow("declaration not accepted") << true << false << int(MeshHomePageState::ConsentGate);
  }
  void screenAheadWhileTheCheckRuns() {
    QFETCH(bool, stored);
    QFETCH(bool, accepted);
    QFETCH(int, ahead);
    Fixture fx;
    if (stored) fx.storedAccounts({kAna});
    if (accepted) await(DataConsent::accept());
    QList<int> seen;
    const QObject watching;  // the controller outlives the test; its refresh may still run
    QObject::connect(&fx.controller, &MeshHomePageState::changed, &watching, [&] {
      const int now = fx.controller.screenAhead();
      if (seen.isEmpty() || seen.back() != now) seen << now;
    });

    await(fx.controller.bootstrap());

    const QList<int> expected = ahead == MeshHomePageState::Loading
                                    ? QList<int>{ahead}
                                    : QList<int>{MeshHomePageState::Loading, ahead, MeshHomePageState::Loading};
    QCOMPARE(seen, expected);
  }

  // ---- Sign-in -------------------------------------------------------------------------------

  void signingInAddsBesideTheActiveAccountAndReplacesInPlace() {
    Fixture fx;
    const auto stored = fx.storedAccounts({kAna});
    await(fx.controller.initializeAccount());
    fx.controller.setAddingAccount(true);
    fx.controller.setEmailMode(true);

    QCOMPARE(fx.signInAtGate(kBo), QString());
    const QString boToken = fx.controller.sessionToken();
    const QString boId = fx.controller.account()->id;

    QCOMPARE(fx.controller.account()->email, kBo);
    QCOMPARE(emails(fx.controller.accounts()), (QStringList{kAna, kBo}));
    QCOMPARE(fx.storedSessions(),
             sessionsText({{stored[0].account.id, stored[0].token}, {boId, boToken}}));
    QCOMPARE(fx.storedEmail(), kBo);
    QVERIFY(!fx.controller.addingAccount() && !fx.controller.emailMode() && !fx.controller.otpSent());
    QVERIFY(!fx.controller.accountBusy());
    QVERIFY(fx.controller.statusQueries > 0);

    QCOMPARE(fx.signInAtGate(kAna), QString());
    const QString anaToken = fx.controller.sessionToken();
    QVERIFY(anaToken != stored[0].token);
    QCOMPARE(emails(fx.controller.accounts()), (QStringList{kAna, kBo}));
    QCOMPARE(fx.storedSessions(),
             sessionsText({{stored[0].account.id, anaToken}, {boId, boToken}}));
    QCOMPARE(fx.storedEmail(), kAna);
  }

  void signInBeforeTheCheckKeepsTheOldEntry() {
    Fixture fx;
    fx.storeSessions(QStringLiteral("old-token"));
    QCOMPARE(fx.signInAtGate(kAna), QString());
    const QString id = fx.controller.account()->id;
    QCOMPARE(fx.storedSessions(),
             sessionsText({{QStringLiteral("legacy"), QStringLiteral("old-token")},
                           {id, fx.controller.sessionToken()}}));
  }

  void gateErrors_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty e-mail") << QStringLiteral("  ") << QString() << QStringLiteral("Email is required");
    QTest::newRow("empty code") << kAna << QStringLiteral(" ") << QStringLiteral("Code is required");
    QTest::newRow("wrong code") << kAna << QStringLiteral("000000") << QString();
  }
  void gateErrors() {
    QFETCH(QString, email);
    QFETCH(QString, code);
    QFETCH(QString, error);
    Fixture fx;
    fx.controller.emailController()->setText(email);
    await(fx.controller.requestOTP());
    if (!code.isNull()) {
      fx.controller.otpController()->setText(code);
      await(fx.controller.verifyOTP());
    }
    if (error.isEmpty()) {
      QVERIFY(!fx.controller.accountError().isEmpty());  // the service's own sentence
    } else {
      QCOMPARE(fx.controller.accountError(), error);
    }
    QVERIFY(!fx.controller.account());
    QVERIFY(!fx.controller.accountBusy());
    QVERIFY(!fx.wrote());
  }

  void invalidSessionIsRefusedAndNothingStored() {
    Fixture fx;
    AccountSessionBundle bundle{QStringLiteral("t"), {}, {}};
    QCOMPARE(testing::errorText<FormatException>(fx.controller.acceptAccountSession(bundle)),
             QStringLiteral("El servidor devolvió una sesión inválida"));
    const AccountSessionBundle unsendable{QStringLiteral("legacy-token\n"),
                                          {QStringLiteral("a1"), kAna, {}}, {}};
    QCOMPARE(testing::errorText<FormatException>(fx.controller.acceptAccountSession(unsendable)),
             QStringLiteral("El servidor devolvió una sesión inválida"));
    QVERIFY(fx.memory.calls.empty());
  }

  // ---- Storage failures ----------------------------------------------------------------------

  void failingStoreLosesNoSession() {
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna});
    const QString before = fx.storedSessions();
    fx.memory.failure = "The keyring is locked";
    fx.memory.calls.clear();

    await(fx.controller.initializeAccount());
    QCOMPARE(fx.controller.accountError(), QStringLiteral("secure_storage: The keyring is locked"));
    QVERIFY(!fx.controller.account());

    QCOMPARE(fx.signInAtGate(kBo), QStringLiteral("secure_storage: The keyring is locked"));
    QVERIFY(!fx.controller.account());
    QCOMPARE(fx.storedEmail(), std::nullopt);

    QCOMPARE(fx.memory.calls, (std::vector<std::string>{"read", "read"}));
    fx.memory.failure.reset();
    QCOMPARE(fx.storedSessions(), before);
  }
};

}  // namespace tarnel

QTEST_GUILESS_MAIN(tarnel::AccountSignInTest)
#include "account_signin_test.moc"
