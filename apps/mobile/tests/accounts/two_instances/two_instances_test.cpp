// Two instances at once, each in its own process (two_instances_peer) on the same keyring and
// preferences folder: a start-up check racing a sign-in, and two sign-ins racing each other.
// Every session either of them stored must be in the store afterwards.
#include <QProcess>
#include <QTest>
#include <memory>

#include "accounts_fixture.h"
#include "l10n/l10n.h"
#include "secure_storage_channel.h"

namespace tarnel {

using testing::await;
using testing::sessionsText;

namespace {

struct Fixture : testing::AccountsFixture {
  secure_storage::SecureStorageChannel plugin{channels.native()};

  // Asks the service for a code, as the gate's first step would have.
  QString codeFor(const QString& email) {
    await(service.client().requestOTP(email));
    return service.codeFor(email);
  }
};

// One peer process, started and waiting for its go.
class Peer {
 public:
  Peer(const Fixture& fx, QStringList flow, bool meet = false) {
    if (meet) {
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.insert(QStringLiteral("TARNEL_MEET"), QStringLiteral("1"));
      process_.setProcessEnvironment(environment);
    }
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(PEER_PROGRAM),
                   QStringList{fx.directory.path(), fx.service.url()} + flow);
    if (!process_.waitForStarted(30000)) throw std::runtime_error("the peer did not start");
    while (!process_.canReadLine()) {
      if (!process_.waitForReadyRead(30000)) throw std::runtime_error("the peer is not ready");
    }
    process_.readLine();  // "ready"
  }
  ~Peer() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(30000);
    }
  }
  void go() {
    process_.write("go\n");
    process_.waitForBytesWritten(30000);
  }
  // The gate's error the peer printed; "did not finish" when it did not.
  QString finish() {
    if (!process_.waitForFinished(30000)) return QStringLiteral("did not finish");
    return QString::fromUtf8(process_.readAllStandardOutput());
  }

 private:
  QProcess process_;
};

Json storedMap(Fixture& fx) { return Json::parse(fx.storedSessions().toStdString()); }

}  // namespace

class TwoInstancesTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { L::setLang(AppLang::es); }

  // The check reads {ana}, waits for the service; the other instance signs bo in meanwhile.
  void startUpCheckRacingASignIn() {
    Fixture fx;
    const AccountSessionBundle ana = fx.service.signIn(QStringLiteral("ana@example.org"));
    fx.storeSessions(sessionsText({{ana.account.id, ana.token}}));
    const QString bo = QStringLiteral("bo@example.org");
    const QString code = fx.codeFor(bo);
    fx.service.addFault(R"({"path":"/api/v1/account/me","count":1,"delay_ms":1500})");
    fx.service.addFault(R"({"path":"/api/v1/account/otp/verify","count":1,"delay_ms":300})");

    Peer check(fx, {QStringLiteral("check")});
    Peer signIn(fx, {QStringLiteral("signin"), bo, code});
    check.go();
    signIn.go();
    QCOMPARE(signIn.finish(), QString());
    QCOMPARE(check.finish(), QString());

    const Json stored = storedMap(fx);
    QCOMPARE(stored.size(), std::size_t{2});
    QCOMPARE(stored.begin().key(), ana.account.id.toStdString());
    QCOMPARE(stored.value(ana.account.id.toStdString(), ""), ana.token.toStdString());
  }

  // Two sign-ins let go together, whose first store calls are made to meet (so that, unless
  // something keeps them apart, both read before either writes): both sessions stay.
  void twoSignInsAtOnce() {
    Fixture fx;
    fx.storeSessions(QStringLiteral("{}"));  // the keyring outlives the test before
    const QString first = QStringLiteral("first@example.org");
    const QString second = QStringLiteral("second@example.org");
    Peer a(fx, {QStringLiteral("signin"), first, fx.codeFor(first)}, /*meet=*/true);
    Peer b(fx, {QStringLiteral("signin"), second, fx.codeFor(second)}, /*meet=*/true);
    a.go();
    b.go();
    QCOMPARE(a.finish(), QString());
    QCOMPARE(b.finish(), QString());
    QCOMPARE(storedMap(fx).size(), std::size_t{2});
  }
};

}  // namespace tarnel

QTEST_GUILESS_MAIN(tarnel::TwoInstancesTest)
#include "two_instances_test.moc"
