// Switching, signing out and deleting accounts against the local account service, with the
// sessions in an in-memory secure store.
#include <QSignalSpy>
#include <QTest>

#include "core/errors.h"
#include "devices/node_list_reader.h"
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

// Each test builds its own Fixture, which holds a controller, the service, the in-memory store and
// scripted dialog answers. The usual path is to seed the stored sessions, await initializeAccount
// so that one account is active, run the action, then compare what the controller shows, what the
// store holds and what the service was asked. Faults are added only after initializeAccount, so
// that the start-up requests cannot use them up. State that would be slow to reach, such as a
// connected VPN or a device list, is set through TestPeer. The _data slots supply the rows for the
// test of the same name.
class AccountLifecycleTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before each test and again before each data row. The expected texts below
  // are Spanish literals, so they match only with this language set.
  void init() { L::setLang(AppLang::es); }

  // ---- Switch --------------------------------------------------------------------------------

  void switching_data() {
    QTest::addColumn<bool>("connected");
    QTest::newRow("while connected") << true;
    QTest::newRow("while disconnected") << false;
  }
  // Both rows must end with bo active and his key, token, stored email and device count in place.
  // Only the connected row may show the network-switching state and connect again.
  void switching() {
    QFETCH(bool, connected);
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna, kBo});
    await(fx.controller.initializeAccount());
    // Setting the flag makes no connection, so the counter checked at the end shows what the
    // switch itself caused.
    TestPeer::vpnConnected(fx.controller) = connected;
    // A list with something in it is needed here: had it been empty all along, the check that the
    // switch empties it would prove nothing.
    TestPeer::devices(fx.controller) = {MeshDevice::fromJson(Json{{"id", "stale"}})};
    bool sawSwitching = false;
    bool sawEmptyList = false;
    // These states exist only while the switch runs and are gone once await returns, so they are
    // recorded at each change signal.
    QObject::connect(&fx.controller, &MeshHomePageState::changed, [&] {
      if (fx.controller.switchingNetwork() &&
          fx.controller.statusText() == QStringLiteral("Cambiando de red..."))
        sawSwitching = true;
      if (fx.controller.devices().isEmpty()) sawEmptyList = true;
    });

    await(fx.controller.switchAccount(bundles[1].account));

    QCOMPARE(fx.controller.account()->email, kBo);
    QCOMPARE(fx.controller.sessionToken(), bundles[1].token);
    QVERIFY(!fx.controller.authKeyController()->text().isEmpty());
    QCOMPARE(fx.storedEmail(), kBo);
    QCOMPARE(sawSwitching, connected);
    QVERIFY(sawEmptyList);
    // The expected count comes from the service, read with bo's token after the switch, so the
    // test does not depend on how many nodes the service gives an account.
    QCOMPARE(fx.controller.devices().size(),
             NodeListReader().read(await(fx.service.client().nodes(bundles[1].token))).size());
    // Connected, the switch has to connect once more with the new account; disconnected, it must
    // not bring up a connection that the user did not have.
    QCOMPARE(fx.controller.connects, connected ? 1 : 0);
    QVERIFY(!fx.controller.accountBusy() && !fx.controller.switchingNetwork());
    QCOMPARE(emails(fx.controller.accounts()), (QStringList{kAna, kBo}));
  }

  // Ana's device list outlives the action limit and arrives after the switch to bo: it is
  // dropped, and bo's list stays.
  void lateDeviceListAfterASwitchIsDropped() {
    using namespace std::chrono_literals;
    Fixture fx;
    Timings timings = testing::shortTimings();
    // The limit has to stay well below the 1500 ms delay added later: the refresh gives up after
    // about 300 ms, and its answer is still due some 1200 ms after that, when bo is already
    // active.
    timings.actionLimit = 300ms;
    fx.controller.setTimings(timings);
    const auto bundles = fx.storedAccounts({kAna, kBo});
    fx.storeEmail(kAna);
    const auto anaNodes = NodeListReader().read(await(fx.service.client().nodes(bundles[0].token)));
    // A name that only ana's list contains makes her late answer recognisable; comparing sizes
    // could miss it if both accounts had equally many nodes.
    await(fx.service.client().renameNode(bundles[0].token, anaNodes.front().id(),
                                         QStringLiteral("only-ana-has-this")));
    await(fx.controller.initializeAccount());
    // With a count of 1 the delay falls on ana's refresh alone, so bo's list, requested by the
    // switch, comes without it.
    fx.service.addFault(R"({"path":"/api/v1/account/nodes","count":1,"delay_ms":1500})");

    await(fx.controller.refresh());  // ana's: given up after the limit, still on its way
    QVERIFY(!fx.controller.busy());
    await(fx.controller.switchAccount(bundles[1].account));
    QCOMPARE(fx.controller.account()->email, kBo);
    const auto boDevices = fx.controller.devices();
    QVERIFY(!boDevices.isEmpty());

    const auto showsAna = [&] {
      for (const MeshDevice& device : fx.controller.devices())
        if (device.name() == QLatin1String("only-ana-has-this")) return true;
      return false;
    };
    // Long enough for ana's answer to come in.
    QVERIFY(!QTest::qWaitFor(showsAna, 2500));
    // The test's own, ana's refresh and bo's: a check whose caller does not start the account
    // asks for no list.
    QCOMPARE(fx.service.requests(QStringLiteral("GET /api/v1/account/nodes")), 3);
    QCOMPARE(fx.controller.devices(), boDevices);
    QCOMPARE(fx.controller.account()->email, kBo);
  }

  void switchThatMustNotStart_data() {
    QTest::addColumn<QString>("situation");
    QTest::newRow("to the active account") << QStringLiteral("active");
    QTest::newRow("while an action runs") << QStringLiteral("busy");
    QTest::newRow("while an account operation runs") << QStringLiteral("accountBusy");
  }
  // A switch that must not start has to return before it has any effect: no change signal, no
  // enrollment key requested, and ana still active.
  void switchThatMustNotStart() {
    QFETCH(QString, situation);
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna, kBo});
    await(fx.controller.initializeAccount());
    // The flags are set by hand, which holds the state still for the whole call; a real action
    // could finish before the switch looked at it.
    if (situation == QLatin1String("busy")) TestPeer::busy(fx.controller) = true;
    if (situation == QLatin1String("accountBusy")) TestPeer::accountBusy(fx.controller) = true;
    // Only the "active" row aims at ana, index 0. The other two aim at bo, a switch that would
    // otherwise be allowed, so nothing but the flag can be what stops it.
    const AccountProfile target = bundles[situation == QLatin1String("active") ? 0 : 1].account;
    // The start-up may have asked for keys too, so the count is taken here and compared afterwards
    // instead of expecting zero.
    const int enrollments = fx.service.requests(QStringLiteral("POST /api/v1/account/enrollment-key"));
    QSignalSpy rebuilds(&fx.controller, &MeshHomePageState::changed);

    await(fx.controller.switchAccount(target));

    QCOMPARE(rebuilds.count(), 0);
    QCOMPARE(fx.controller.account()->email, kAna);
    QCOMPARE(fx.service.requests(QStringLiteral("POST /api/v1/account/enrollment-key")), enrollments);
  }

  void switchFailuresLeaveTheActiveAccount_data() {
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("key refused")
        << fault("/api/v1/account/enrollment-key", 403, QStringLiteral("no keys for you"))
        << QStringLiteral("no keys for you");
    // The answer has status 200 but an empty key, so the switch has to look at the key itself and
    // not only at the status. The message is then the app's own, whereas a refusal shows the
    // service's text.
    QTest::newRow("empty key")
        << fault("/api/v1/account/enrollment-key", 200, {}, nullptr, Json{{"key", ""}})
        << QStringLiteral("El servidor no devolvió una auth key.");
  }
  // The key is obtained before the account changes hands, so a failure at that step leaves ana's
  // profile and token as they were. Inside this function the fetched value named fault hides the
  // helper of the same name.
  void switchFailuresLeaveTheActiveAccount() {
    QFETCH(QByteArray, fault);
    QFETCH(QString, message);
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna, kBo});
    await(fx.controller.initializeAccount());
    fx.service.addFault(fault);

    await(fx.controller.switchAccount(bundles[1].account));

    QCOMPARE(fx.controller.account()->email, kAna);
    QCOMPARE(fx.controller.sessionToken(), bundles[0].token);
    QCOMPARE(fx.controller.statusText(), message);
    QVERIFY(!fx.controller.accountBusy());
  }

  // ---- The SSH user belongs to the account ------------------------------------------------------

  // Ana's synced SSH user is "ana"; whichever way bo's account then becomes active, the field
  // shows bo's own (the default one when bo has none), and nothing is saved back. Only the first
  // sign-in on the device keeps what the field holds; a sign-in after ana, the only account,
  // signed out is not a first one.
  void sshUserFollowsTheAccountThatBecomesActive_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("boUser");
    QTest::addColumn<QString>("shown");
    // Four ways times two gives eight rows, and the first sign-in adds two. With nothing synced
    // for bo, these eight expect the default \"meshop\", while the first sign-in keeps the typed
    // \"deploy\"; a synced \"bo-admin\" wins in either case.
    for (const char* how : {"switch", "sign-in", "sign-out", "after the last signed out"}) {
      QTest::addRow("%s, none synced", how) << how << QString() << QStringLiteral("meshop");
      QTest::addRow("%s, one synced", how) << how << QStringLiteral("bo-admin") << QStringLiteral("bo-admin");
    }
    QTest::newRow("first sign-in, none synced") << "first sign-in" << QString() << QStringLiteral("deploy");
    QTest::newRow("first sign-in, one synced") << "first sign-in" << QStringLiteral("bo-admin") << QStringLiteral("bo-admin");
  }
  void sshUserFollowsTheAccountThatBecomesActive() {
    QFETCH(QString, how);
    QFETCH(QString, boUser);
    QFETCH(QString, shown);
    Fixture fx;
    const AccountSessionBundle ana = fx.service.signIn(kAna);
    const AccountSessionBundle bo = fx.service.signIn(kBo);
    // Both accounts' preferences are saved straight through the service's client, before the
    // baseline count is taken, so these two requests are not mistaken for saves made by the
    // controller.
    await(fx.service.client().savePreferences(ana.token, {QStringLiteral("es"), {}, QStringLiteral("ana"), false}));
    await(fx.service.client().savePreferences(bo.token, {QStringLiteral("es"), {}, boUser, false}));
    if (how == QLatin1String("first sign-in")) {
      // Nothing is stored and the account is not initialized in this case, which is what makes the
      // coming sign-in the first one on the device.
      fx.controller.sshUserController()->setText(QStringLiteral("deploy"));
    } else {
      // Where bo is to sign in, only ana's session may be stored beforehand. For \"switch\" and
      // \"sign-out\" both are stored, since bo has to be there already to take over.
      const bool anaAlone = how == QLatin1String("sign-in") || how == QLatin1String("after the last signed out");
      fx.storeSessions(anaAlone
                           ? sessionsText({{ana.account.id, ana.token}})
                           : sessionsText({{ana.account.id, ana.token}, {bo.account.id, bo.token}}));
      fx.storeEmail(kAna);
      await(fx.controller.initializeAccount());
      QCOMPARE(fx.controller.sshUserController()->text(), QStringLiteral("ana"));
    }
    // Taken after the start and before bo becomes active: any increase from here on would mean
    // that putting a user into the field was treated as an edit and saved back.
    const int saves = fx.service.requests(QStringLiteral("PUT /api/v1/account/preferences"));

    if (how == QLatin1String("first sign-in") || how == QLatin1String("after the last signed out")) {
      if (how == QLatin1String("after the last signed out")) {
        await(fx.controller.signOutAccount());
        QVERIFY(!fx.controller.account());
      }
      fx.controller.setEmailMode(true);
      QCOMPARE(fx.signInAtGate(kBo), QString());
      QCOMPARE(fx.controller.account()->email, kBo);
    } else {
      QCOMPARE(fx.replaceActive(how, kBo), kBo);
    }
    QCOMPARE(fx.controller.sshUserController()->text(), shown);
    // Saves are debounced, so one wrongly scheduled would not show up at once. Four debounce
    // periods give it time to reach the service before the requests are counted.
    QTest::qWait(static_cast<int>(4 * fx.controller.timings().prefsDebounce.count()));
    QCOMPARE(fx.service.requests(QStringLiteral("PUT /api/v1/account/preferences")), saves);
  }

  // A switch reads the account's preferences before it changes anything: when they cannot be
  // read, the active account stays as it was.
  void switchThatCannotReadThePreferencesChangesNothing() {
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna, kBo});
    await(fx.controller.initializeAccount());
    fx.service.addFault(fault("/api/v1/account/preferences", 503, QStringLiteral("busy")));

    await(fx.controller.switchAccount(bundles[1].account));

    QCOMPARE(fx.controller.account()->email, kAna);
    QCOMPARE(fx.controller.sessionToken(), bundles[0].token);
    QCOMPARE(fx.controller.statusText(), QStringLiteral("busy"));
    QVERIFY(!fx.controller.accountBusy());
  }

  // ---- Sign-out ------------------------------------------------------------------------------

  void signingOutOfTheOnlyAccount() {
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna});
    await(fx.controller.initializeAccount());
    fx.storeEmail(kAna);

    await(fx.controller.signOutAccount());

    // The last sign-out removes the whole entry; an empty set of sessions left under the key would
    // fail here.
    QCOMPARE(fx.memory.entries.count(kSessionStorageKey), 0u);
    QCOMPARE(fx.storedEmail(), std::nullopt);
    QVERIFY(!fx.controller.account());
    QCOMPARE(fx.controller.sessionToken(), QString());
    QVERIFY(!fx.controller.accountBusy());
    // The only account stays listed after its sign-out, though none is active. With a second
    // account to take over, the one signed out leaves the list instead, as the next test checks.
    QCOMPARE(emails(fx.controller.accounts()), QStringList{kAna});
    QCOMPARE(fx.service.requests(QStringLiteral("POST /api/v1/account/logout")), 1);

    // The entry left in the list has no session any more.
    await(fx.controller.switchAccount(bundles[0].account));
    QCOMPARE(fx.controller.statusText(),
             QStringLiteral("Esta cuenta no tiene una sesión guardada. Inicia sesión de nuevo."));
    QVERIFY(!fx.controller.account());
  }

  void signingOutOfOneOfTwoMakesTheOtherActive() {
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna, kBo});
    // Stored before the start, this email makes bo the active account; tests that store none get
    // ana. Signing out then has to move to ana, the one that remains.
    fx.storeEmail(kBo);
    await(fx.controller.initializeAccount());
    QCOMPARE(fx.controller.account()->email, kBo);

    await(fx.controller.signOutAccount());

    QCOMPARE(fx.controller.account()->email, kAna);
    QCOMPARE(fx.controller.sessionToken(), bundles[0].token);
    QCOMPARE(fx.storedSessions(), sessionsText({{bundles[0].account.id, bundles[0].token}}));
    QCOMPARE(emails(fx.controller.accounts()), QStringList{kAna});
    QCOMPARE(fx.storedEmail(), std::nullopt);
    QVERIFY(!fx.controller.accountBusy());
  }

  // The device list belongs to the active account: when the active account leaves for another
  // (signed out or deleted beside a second one, or a second one signed in), the list shown is
  // the new account's, and never the one that left, even when the new one cannot be loaded.
  void deviceListLeavesWithItsAccount_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("listLoads");
    QTest::newRow("signed out") << QStringLiteral("sign-out") << true;
    QTest::newRow("deleted") << QStringLiteral("delete") << true;
    QTest::newRow("signed out, list unavailable") << QStringLiteral("sign-out") << false;
    QTest::newRow("another signed in, list unavailable") << QStringLiteral("sign-in") << false;
  }
  // Covers both halves of the hand-over: the old list must go even if loading the new one fails,
  // and the new one must appear when it loads.
  void deviceListLeavesWithItsAccount() {
    QFETCH(QString, how);
    QFETCH(bool, listLoads);
    Fixture fx;
    fx.storedAccounts(how == QLatin1String("sign-in") ? QStringList{kAna} : QStringList{kAna, kBo});
    fx.storeEmail(kAna);
    await(fx.controller.initializeAccount());
    QCOMPARE(fx.controller.account()->email, kAna);
    // A device that the service does not know, so it cannot reappear through a reload: if it is
    // still shown later, it was left over from ana.
    TestPeer::devices(fx.controller) = {MeshDevice::fromJson(Json{{"id", "n1"}, {"name", "ana-laptop"}})};
    fx.dialogs.answer = DialogAnswer::yes;
    if (!listLoads) fx.service.addFault(fault("/api/v1/account/nodes", 503, QStringLiteral("nodes down")));

    QCOMPARE(fx.replaceActive(how, kBo), kBo);

    const auto ids = [](const QList<MeshDevice>& devices) {
      QStringList list;
      for (const MeshDevice& device : devices) list << device.id();
      return list;
    };
    if (listLoads) {
      const QStringList boIds =
          ids(NodeListReader().read(await(fx.service.client().nodes(fx.controller.sessionToken()))));
      QVERIFY(!boIds.isEmpty());
      // The new list may still be loading when the account has changed, so the test polls for it,
      // up to 30 seconds. Ids are compared, not counts, to tell bo's list from any other.
      QVERIFY(QTest::qWaitFor([&] { return ids(fx.controller.devices()) == boIds; }, 30000));
    } else {
      // The error text shows that the load has ended. Checking for an empty list any earlier could
      // pass merely because the answer was still on its way.
      QVERIFY(QTest::qWaitFor([&] { return fx.controller.statusText() == QLatin1String("nodes down"); }, 30000));
      QCOMPARE(fx.controller.devices().size(), 0);
    }
    QVERIFY(QTest::qWaitFor([&] { return !fx.controller.busy(); }, 30000));
    QVERIFY(!fx.controller.accountBusy());
  }

  // The service is stopped after the start, so the logout request cannot succeed; the stored
  // session and the active account must go all the same.
  void signingOutWorksOffline() {
    Fixture fx;
    fx.storedAccounts({kAna});
    await(fx.controller.initializeAccount());
    fx.service.stop();
    await(fx.controller.signOutAccount());
    QCOMPARE(fx.memory.entries.count(kSessionStorageKey), 0u);
    QVERIFY(!fx.controller.account());
  }

  // ---- Deletion ------------------------------------------------------------------------------

  void deletingAsksFirst_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("yes") << int(DialogAnswer::yes) << true;
    QTest::newRow("no") << int(DialogAnswer::no) << false;
    QTest::newRow("closed without an answer") << int(DialogAnswer::dismissed) << false;
  }
  void deletingAsksFirst() {
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna});
    await(fx.controller.initializeAccount());
    fx.storeEmail(kAna);
    const QString before = fx.storedSessions();
    fx.dialogs.answer = static_cast<DialogAnswer>(answer);

    await(fx.controller.confirmDeleteAccount());

    // Checked first because the lines below dereference it; a failed QVERIFY leaves the test
    // function at once.
    QVERIFY(fx.dialogs.asked);
    QCOMPARE(fx.dialogs.asked->title, QStringLiteral("Eliminar cuenta"));
    QCOMPARE(fx.dialogs.asked->confirmLabel, QStringLiteral("Eliminar"));
    QCOMPARE(fx.dialogs.asked->cancelLabel, QStringLiteral("Cancelar"));
    QVERIFY(fx.dialogs.asked->destructive);
    QCOMPARE(!fx.controller.account(), deleted);
    QCOMPARE(fx.memory.entries.count(kSessionStorageKey), deleted ? 0u : 1u);
    QCOMPARE(fx.storedEmail().has_value(), !deleted);
    if (!deleted) QCOMPARE(fx.storedSessions(), before);
    // The service itself is asked whether the token still works, since an empty store alone would
    // not show that the account was deleted there. Only AccountApiException counts as a no;
    // another exception fails the test.
    bool serviceKnowsIt = true;
    try {
      await(fx.service.client().me(bundles[0].token));
    } catch (const AccountApiException&) {
      serviceKnowsIt = false;
    }
    QCOMPARE(serviceKnowsIt, !deleted);
    QVERIFY(!fx.controller.accountBusy());
  }

  // ---- The options dialog of either account ---------------------------------------------------

  // "Cerrar sesión" and "Eliminar cuenta" act on the account whose dialog was chosen from, with
  // its own token. Ana is active, connected and showing her devices.
  void dialogActsOnItsOwnAccount_data() {
    QTest::addColumn<int>("whose");  // 0: ana's (the active one), 1: bo's
    QTest::addColumn<QString>("option");
    QTest::newRow("sign-out, active account's dialog") << 0 << QStringLiteral("signOut");
    QTest::newRow("sign-out, other account's dialog") << 1 << QStringLiteral("signOut");
    QTest::newRow("deletion, active account's dialog") << 0 << QStringLiteral("delete");
    QTest::newRow("deletion, other account's dialog") << 1 << QStringLiteral("delete");
  }
  void dialogActsOnItsOwnAccount() {
    QFETCH(int, whose);
    QFETCH(QString, option);
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna, kBo});
    fx.storeEmail(kAna);
    await(fx.controller.initializeAccount());
    QCOMPARE(fx.controller.account()->email, kAna);
    const QList<MeshDevice> devices{MeshDevice::fromJson(Json{{"id", "n1"}, {"name", "laptop"}})};
    TestPeer::devices(fx.controller) = devices;
    TestPeer::vpnConnected(fx.controller) = true;
    fx.dialogs.answer = DialogAnswer::yes;
    const AccountSessionBundle& target = bundles[whose];
    // With whose at 0 the target is ana and bo is kept; with 1 it is the other way round. Every
    // check below is written in terms of these two.
    const AccountSessionBundle& kept = bundles[1 - whose];

    // This call is not a task to await, so the end is seen by accountBusy turning false. That
    // works only if the flag is already set when the call returns, because qWaitFor tests its
    // condition before waiting.
    fx.controller.chooseAccountOption(target.account.id, option);
    QVERIFY(QTest::qWaitFor([&] { return !fx.controller.accountBusy(); }, 30000));

    QCOMPARE(fx.storedSessions(), sessionsText({{kept.account.id, kept.token}}));
    QCOMPARE(emails(fx.controller.accounts()), QStringList{kept.account.email});
    QCOMPARE(fx.controller.account()->email, kept.account.email);
    QCOMPARE(fx.controller.sessionToken(), kept.token);
    if (whose == 1) {  // the active account, its devices and the VPN untouched
      QCOMPARE(fx.controller.devices(), devices);
      QVERIFY(fx.controller.vpnConnected());
      QCOMPARE(fx.controller.connects, 0);
      QCOMPARE(fx.storedEmail(), kAna);
    }
    if (option == QLatin1String("delete")) {
      QCOMPARE(fx.dialogs.asked->text,
               QStringLiteral("Se borrarán tu cuenta, identidades, sesiones y preferencias. Esta "
                              "acción no se puede deshacer.\n\n") + target.account.email);
    }
    // The service ended the chosen account's session (or the account), and only that one.
    QCOMPARE(fx.service.requests(QStringLiteral("POST /api/v1/account/logout")),
             option == QLatin1String("signOut") ? 1 : 0);
    // Holds for both options: a signed-out token and a deleted account's token are each refused,
    // while the kept account's token must still be answered.
    QVERIFY_THROWS_EXCEPTION(AccountApiException, await(fx.service.client().me(target.token)));
    QCOMPARE(await(fx.service.client().me(kept.token)).email, kept.account.email);
  }

  // Another account's deletion: the stored sessions after the question, and after the answer
  // of a service that refuses it.
  void otherAccountsDeletionKeepsItUntilTheServiceConfirms_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("refused");
    QTest::newRow("no") << int(DialogAnswer::no) << false;
    QTest::newRow("closed without an answer") << int(DialogAnswer::dismissed) << false;
    QTest::newRow("yes, refused by the service") << int(DialogAnswer::yes) << true;
  }
  void otherAccountsDeletionKeepsItUntilTheServiceConfirms() {
    QFETCH(int, answer);
    QFETCH(bool, refused);
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna, kBo});
    await(fx.controller.initializeAccount());
    const QString before = fx.storedSessions();
    // Limited to DELETE, so the fault meets the deletion and not the me request made at the end to
    // see that bo's session is still valid.
    if (refused) fx.service.addFault(fault("/api/v1/account/", 409, QStringLiteral("try later"), "DELETE"));
    fx.dialogs.answer = static_cast<DialogAnswer>(answer);
    QStringList shown;
    QObject::connect(fx.controller.toast(), &ToastQueue::shown,
                     [&](const QString& text) { shown << text; });

    await(fx.controller.confirmDeleteOtherAccount(bundles[1].account));

    QVERIFY(fx.dialogs.asked->text.endsWith(QStringLiteral("\n\n") + kBo));
    QCOMPARE(fx.storedSessions(), before);
    QCOMPARE(emails(fx.controller.accounts()), (QStringList{kAna, kBo}));
    QCOMPARE(fx.controller.account()->email, kAna);
    // The whole list is compared: a refusal shows the service's text exactly once, and declining
    // or closing the dialog shows no message at all.
    QCOMPARE(shown, refused ? QStringList{QStringLiteral("try later")} : QStringList{});
    QCOMPARE(fx.service.requests(QStringLiteral("DELETE /api/v1/account/")), refused ? 1 : 0);
    QCOMPARE(await(fx.service.client().me(bundles[1].token)).email, kBo);
    QVERIFY(!fx.controller.accountBusy());
  }

  // A listed account whose session is no longer stored (signed out in another window): its
  // sign-out just takes it off the list; its deletion says that it cannot be done.
  void otherAccountWithoutAStoredSession() {
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna, kBo});
    await(fx.controller.initializeAccount());
    // Overwrites the store behind the controller's back. It has to come after initializeAccount,
    // so that bo is still listed while his token is gone.
    fx.storeSessions(sessionsText({{bundles[0].account.id, bundles[0].token}}));
    fx.dialogs.answer = DialogAnswer::yes;
    QStringList shown;
    QObject::connect(fx.controller.toast(), &ToastQueue::shown,
                     [&](const QString& text) { shown << text; });

    await(fx.controller.confirmDeleteOtherAccount(bundles[1].account));
    QCOMPARE(shown, QStringList{QStringLiteral(
                        "Esta cuenta no tiene una sesión guardada. Inicia sesión de nuevo.")});
    QCOMPARE(emails(fx.controller.accounts()), (QStringList{kAna, kBo}));

    // Runs after the deletion attempt because it takes bo off the list. With no token there is no
    // session to end, so the service must receive neither a logout nor a deletion.
    await(fx.controller.signOutOtherAccount(bundles[1].account));
    QCOMPARE(emails(fx.controller.accounts()), QStringList{kAna});
    QCOMPARE(fx.storedSessions(), sessionsText({{bundles[0].account.id, bundles[0].token}}));
    QCOMPARE(fx.service.requests(QStringLiteral("POST /api/v1/account/logout")), 0);
    QCOMPARE(fx.service.requests(QStringLiteral("DELETE /api/v1/account/")), 0);
  }

  // The same refusal for the active account, where more is at stake: token, stored email, sessions
  // and list must all survive, so nothing may be cleared before the service has agreed.
  void deletionRefusedByTheServiceChangesNothing() {
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna, kBo});
    await(fx.controller.initializeAccount());
    fx.storeEmail(kAna);
    const QString before = fx.storedSessions();
    fx.service.addFault(fault("/api/v1/account/", 409, QStringLiteral("try later"), "DELETE"));
    fx.dialogs.answer = DialogAnswer::yes;
    QStringList shown;
    QObject::connect(fx.controller.toast(), &ToastQueue::shown,
                     [&](const QString& text) { shown << text; });

    await(fx.controller.confirmDeleteAccount());

    QVERIFY(shown.contains(QStringLiteral("try later")));
    QCOMPARE(fx.storedSessions(), before);
    QCOMPARE(fx.storedEmail(), kAna);
    QCOMPARE(fx.controller.account()->email, kAna);
    QCOMPARE(fx.controller.sessionToken(), bundles[0].token);
    QCOMPARE(emails(fx.controller.accounts()), (QStringList{kAna, kBo}));
    QVERIFY(!fx.controller.accountBusy());
  }
};

}  // namespace tarnel

// Provides a main with a QCoreApplication, enough for the event loop that the awaited tasks,
// timers and signals need, without a display. The moc include after it is required because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tarnel::AccountLifecycleTest)
#include "account_lifecycle_test.moc"
