// Switching, signing out and deleting accounts against the local account service, with the
// sessions in an in-memory secure store.
#include <QSignalSpy>
#include <QTest>

#include "core/errors.h"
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

class AccountLifecycleTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { L::setLang(AppLang::es); }

  // ---- Switch --------------------------------------------------------------------------------

  void switching_data() {
    QTest::addColumn<bool>("connected");
    QTest::newRow("while connected") << true;
    QTest::newRow("while disconnected") << false;
  }
  void switching() {
    QFETCH(bool, connected);
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna, kBo});
    await(fx.controller.initializeAccount());
    TestPeer::vpnConnected(fx.controller) = connected;
    TestPeer::devices(fx.controller) = {MeshDevice::fromJson(Json{{"id", "stale"}})};
    bool sawSwitching = false;
    bool sawEmptyList = false;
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
    QCOMPARE(fx.controller.devices().size(),
             static_cast<qsizetype>(await(fx.service.client().nodes(bundles[1].token)).size()));
    QCOMPARE(fx.controller.connects, connected ? 1 : 0);
    QVERIFY(!fx.controller.accountBusy() && !fx.controller.switchingNetwork());
    QCOMPARE(emails(fx.controller.accounts()), (QStringList{kAna, kBo}));
  }

  void switchThatMustNotStart_data() {
    QTest::addColumn<QString>("situation");
    QTest::newRow("to the active account") << QStringLiteral("active");
    QTest::newRow("while an action runs") << QStringLiteral("busy");
    QTest::newRow("while an account operation runs") << QStringLiteral("accountBusy");
  }
  void switchThatMustNotStart() {
    QFETCH(QString, situation);
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna, kBo});
    await(fx.controller.initializeAccount());
    if (situation == QLatin1String("busy")) TestPeer::busy(fx.controller) = true;
    if (situation == QLatin1String("accountBusy")) TestPeer::accountBusy(fx.controller) = true;
    const AccountProfile target = bundles[situation == QLatin1String("active") ? 0 : 1].account;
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
    QTest::newRow("empty key")
        << fault("/api/v1/account/enrollment-key", 200, {}, nullptr, Json{{"key", ""}})
        << QStringLiteral("El servidor no devolvió una auth key.");
  }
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

  // ---- Sign-out ------------------------------------------------------------------------------

  void signingOutOfTheOnlyAccount() {
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna});
    await(fx.controller.initializeAccount());
    fx.storeEmail(kAna);

    await(fx.controller.signOutAccount());

    QCOMPARE(fx.memory.entries.count(kSessionStorageKey), 0u);
    QCOMPARE(fx.storedEmail(), std::nullopt);
    QVERIFY(!fx.controller.account());
    QCOMPARE(fx.controller.sessionToken(), QString());
    QVERIFY(!fx.controller.accountBusy());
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

    QVERIFY(fx.dialogs.asked);
    QCOMPARE(fx.dialogs.asked->title, QStringLiteral("Eliminar cuenta"));
    QCOMPARE(fx.dialogs.asked->confirmLabel, QStringLiteral("Eliminar"));
    QCOMPARE(fx.dialogs.asked->cancelLabel, QStringLiteral("Cancelar"));
    QVERIFY(fx.dialogs.asked->destructive);
    QCOMPARE(!fx.controller.account(), deleted);
    QCOMPARE(fx.memory.entries.count(kSessionStorageKey), deleted ? 0u : 1u);
    QCOMPARE(fx.storedEmail().has_value(), !deleted);
    if (!deleted) QCOMPARE(fx.storedSessions(), before);
    bool serviceKnowsIt = true;
    try {
      await(fx.service.client().me(bundles[0].token));
    } catch (const AccountApiException&) {
      serviceKnowsIt = false;
    }
    QCOMPARE(serviceKnowsIt, !deleted);
    QVERIFY(!fx.controller.accountBusy());
  }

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

QTEST_GUILESS_MAIN(tarnel::AccountLifecycleTest)
#include "account_lifecycle_test.moc"
