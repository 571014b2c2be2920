// The account flows end to end through the real secure-storage plugin on the Secret Service
// (scripts/with-keyring): an old single-token value, a second sign-in, two sign-outs.
#include <qt6keychain/keychain.h>

#include <QCoroSignal>
#include <QTest>

#include "accounts_fixture.h"
#include "core/errors.h"
#include "l10n/l10n.h"
#include "secure_storage_channel.h"

namespace tarnel {

using testing::await;
using testing::sessionsText;

namespace {

// The session entry as the store itself holds it, past the plugin; nothing when absent.
QCoro::Task<std::optional<QString>> storedDirectly() {
  auto* job = new QKeychain::ReadPasswordJob(QStringLiteral("Tarnel"));
  job->setKey(QStringLiteral("Tarnel/") + QLatin1String(kSessionStorageKey));
  job->start();
  co_await qCoro(job, &QKeychain::Job::finished);
  if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
  if (job->error() != QKeychain::NoError) throw std::runtime_error(job->errorString().toStdString());
  co_return job->textData();
}

struct Fixture : testing::AccountsFixture {
  secure_storage::SecureStorageChannel plugin{channels.native()};
};

}  // namespace

class AccountKeyringTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    L::setLang(AppLang::es);
    Fixture fx;
    try {
      fx.storeSessions(QStringLiteral("{}"));
    } catch (const Error& e) {
      QFAIL(qPrintable(QStringLiteral("An unlocked Secret Service (org.freedesktop.secrets) is "
                                      "needed: run under scripts/with-keyring. The store said: ") +
                       e.text()));
    }
  }

  void accountLifecycleThroughTheKeyring() {
    Fixture fx;
    const AccountSessionBundle ana = fx.service.signIn(QStringLiteral("ana@example.org"));
    fx.storeSessions(ana.token);  // the old single-account form

    await(fx.controller.initializeAccount());
    QCOMPARE(fx.controller.account()->id, ana.account.id);
    QCOMPARE(await(storedDirectly()), sessionsText({{ana.account.id, ana.token}}));

    const QString bo = QStringLiteral("bo@example.org");
    fx.controller.emailController()->setText(bo);
    await(fx.controller.requestOTP());
    fx.controller.otpController()->setText(fx.service.codeFor(bo));
    await(fx.controller.verifyOTP());
    QCOMPARE(fx.controller.accountError(), QString());
    const AccountProfile boProfile = *fx.controller.account();
    QCOMPARE(await(storedDirectly()),
             sessionsText({{ana.account.id, ana.token}, {boProfile.id, fx.controller.sessionToken()}}));

    await(fx.controller.signOutAccount());
    QCOMPARE(fx.controller.account()->id, ana.account.id);
    QCOMPARE(await(storedDirectly()), sessionsText({{ana.account.id, ana.token}}));

    await(fx.controller.signOutAccount());
    QVERIFY(!fx.controller.account());
    QCOMPARE(await(storedDirectly()), std::nullopt);
    QCOMPARE(fx.storedEmail(), std::nullopt);
  }
};

}  // namespace tarnel

QTEST_GUILESS_MAIN(tarnel::AccountKeyringTest)
#include "account_keyring_test.moc"
