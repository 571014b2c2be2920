// The real plugin on a session bus of the test's own that has no Secret Service: the gate
// shows the store's error, and neither the start-up check nor a sign-in writes anything.
#include <QProcess>
#include <QTest>

#include "accounts_fixture.h"
#include "core/errors.h"
#include "l10n/l10n.h"
#include "secure_storage_channel.h"

namespace tarnel {

using testing::await;

namespace {

const QString kUnavailable = QStringLiteral(
    "secure_storage: The name org.freedesktop.secrets was not provided by any .service files");

struct Fixture : testing::AccountsFixture {
  secure_storage::SecureStorageChannel plugin{channels.native()};
};

}  // namespace

class AccountNoSecretServiceTest : public QObject {
  Q_OBJECT

  QProcess bus_;

 private slots:
  // Before anything in this process has reached D-Bus, so that every connection goes here.
  void initTestCase() {
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--config-file=" BUS_CONFIG), QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1")});
    QVERIFY(bus_.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return bus_.canReadLine(); }, 5000));
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_.readLine().trimmed());
  }
  void cleanupTestCase() {
    bus_.kill();
    bus_.waitForFinished();
  }
  void init() { L::setLang(AppLang::es); }

  void theGateShowsTheStoresErrorAndNothingIsWritten() {
    Fixture fx;
    const AccountSessionBundle ana = fx.service.signIn(QStringLiteral("ana@example.org"));
    fx.storeEmail(QStringLiteral("ana@example.org"));

    await(fx.controller.initializeAccount());
    QVERIFY(!fx.controller.loading());
    QVERIFY(!fx.controller.account());
    QCOMPARE(fx.controller.accountError(), kUnavailable);

    const QString bo = QStringLiteral("bo@example.org");
    fx.controller.emailController()->setText(bo);
    await(fx.controller.requestOTP());
    fx.controller.otpController()->setText(fx.service.codeFor(bo));
    await(fx.controller.verifyOTP());
    QCOMPARE(fx.controller.accountError(), kUnavailable);
    QVERIFY(!fx.controller.account());
    QCOMPARE(fx.controller.sessionToken(), QString());
    QVERIFY(!fx.controller.accountBusy());
    // The stored choice is left for when the store is back.
    QCOMPARE(fx.storedEmail(), QStringLiteral("ana@example.org"));
    QCOMPARE(fx.service.requests(QStringLiteral("GET /api/v1/account/me")), 0);
  }

  void writesFailLoudly() {
    Fixture fx;
    QCOMPARE(testing::errorText<PlatformException>(
                 SecureStorage(fx.channels.app()).write(QStringLiteral("k"), QStringLiteral("v"))),
             QStringLiteral("PlatformException(secure_storage, The name org.freedesktop.secrets was "
                            "not provided by any .service files)"));
  }
};

}  // namespace tarnel

QTEST_GUILESS_MAIN(tarnel::AccountNoSecretServiceTest)
#include "account_no_secret_service_test.moc"
