// The account flows end to end through the real secure-storage plugin on the Secret Service
// (scripts/with-keyring): an old single-token value, a second sign-in, two sign-outs; and a
// locked keyring, which must read as a failure and never as "nothing stored".
#include <qt6keychain/keychain.h>

#include <QCoroSignal>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTest>

#include "accounts_fixture.h"
#include "plugin_relay.h"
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

const QString kLoginCollection = QStringLiteral("/org/freedesktop/secrets/collection/login");

// Locks the keyring the way the desktop does, through the Secret Service.
void lockKeyring() {
  QDBusMessage lock = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
      QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
  lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(kLoginCollection)});
  const QDBusMessage reply = QDBusConnection::sessionBus().call(lock);
  if (reply.type() != QDBusMessage::ReplyMessage)
    throw std::runtime_error(reply.errorMessage().toStdString());
}

// A secret as the Secret Service passes it: (session, parameters, value, content type).
struct ServiceSecret {
  QDBusObjectPath session;
  QByteArray parameters;
  QByteArray value;
  QString contentType;
};

QDBusArgument& operator<<(QDBusArgument& argument, const ServiceSecret& secret) {
  argument.beginStructure();
  argument << secret.session << secret.parameters << secret.value << secret.contentType;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ServiceSecret& secret) {
  argument.beginStructure();
  argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
  argument.endStructure();
  return argument;
}

QDBusMessage callSecrets(const QString& path, const QString& interface, const QString& method,
                         const QVariantList& arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
                                                     path, interface, method);
  call.setArguments(arguments);
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
  if (reply.type() != QDBusMessage::ReplyMessage)
    throw std::runtime_error(reply.errorMessage().toStdString());
  return reply;
}

}  // namespace
}  // namespace tarnel

Q_DECLARE_METATYPE(tarnel::ServiceSecret)

namespace tarnel {
namespace {

// Unlocks it with its password (scripts/with-keyring's), as the user answering the prompt
// does; with no one to show a prompt, through the daemon's own unlock call.
void unlockKeyring() {
  qDBusRegisterMetaType<ServiceSecret>();
  const QDBusMessage session = callSecrets(
      QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
      QStringLiteral("OpenSession"),
      {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
  const ServiceSecret password{session.arguments().at(1).value<QDBusObjectPath>(), {}, "ci",
                               QStringLiteral("text/plain")};
  callSecrets(QStringLiteral("/org/freedesktop/secrets"),
              QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
              QStringLiteral("UnlockWithMasterPassword"),
              {QVariant::fromValue(QDBusObjectPath(kLoginCollection)), QVariant::fromValue(password)});
}

// Once armed, the keyring is unlocked after the plugin's next answer: the user dismissed the
// first unlock prompt and answered the next one.
struct RelayFixture : testing::AccountsFixture {
  bool armed = false;
  testing::PluginRelay relay{channels.native()};
  RelayFixture() {
    relay.onAnswer = [this](std::function<void()> pass) {
      if (armed) {
        armed = false;
        unlockKeyring();
      }
      pass();
    };
  }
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

  void cleanup() { unlockKeyring(); }

  void lockedKeyringReadsAsAFailure() {
    Fixture fx;
    SecureStorage storage(fx.channels.app());
    await(storage.remove(QStringLiteral("never.written")));
    QCOMPARE(await(storage.read(QStringLiteral("never.written"))), QString());  // unlocked: nothing

    lockKeyring();
    QCOMPARE(testing::errorText<PlatformException>(storage.read(QStringLiteral("never.written"))),
             QStringLiteral("PlatformException(secure_storage, The keyring is locked)"));
    QCOMPARE(testing::errorText<PlatformException>(storage.remove(QStringLiteral("never.written"))),
             QStringLiteral("PlatformException(secure_storage, The keyring is locked)"));
  }

  // Locked at start-up, unlocked by the user before the check would write: the sessions stay.
  void lockedKeyringAtStartUpKeepsTheSessions() {
    RelayFixture fx;
    fx.storedAccounts({QStringLiteral("ana@example.org"), QStringLiteral("bo@example.org")});
    const std::optional<QString> before = await(storedDirectly());
    lockKeyring();
    fx.armed = true;

    await(fx.controller.initializeAccount());

    QCOMPARE(fx.controller.accountError(), QStringLiteral("secure_storage: The keyring is locked"));
    QVERIFY(!fx.controller.account());
    QCOMPARE(await(storedDirectly()), before);
    // The next start, unlocked, finds both.
    await(fx.controller.initializeAccount());
    QCOMPARE(fx.controller.accounts().size(), 2);
  }

  // Signing in a third account while locked, unlocked in between: the first two stay.
  void lockedKeyringAtSignInKeepsTheSessions() {
    RelayFixture fx;
    fx.storedAccounts({QStringLiteral("ana@example.org"), QStringLiteral("bo@example.org")});
    const std::optional<QString> before = await(storedDirectly());
    const QString cy = QStringLiteral("cy@example.org");
    fx.controller.emailController()->setText(cy);
    await(fx.controller.requestOTP());
    fx.controller.otpController()->setText(fx.service.codeFor(cy));
    lockKeyring();
    fx.armed = true;

    await(fx.controller.verifyOTP());

    QCOMPARE(fx.controller.accountError(), QStringLiteral("secure_storage: The keyring is locked"));
    QVERIFY(!fx.controller.account());
    QCOMPARE(await(storedDirectly()), before);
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
