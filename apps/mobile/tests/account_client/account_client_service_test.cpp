// Every operation of the account client end to end against the local account service, started
// on a free port with the build's certificate.
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <stdexcept>

#include "account_client.h"
#include "errors.h"
#include "support/await.h"

namespace tarnel {

using testing::await;

class AccountClientServiceTest : public QObject {
  Q_OBJECT

 private slots:
  // Starts the service once for all the tests and waits until its output names the address it
  // listens on. Everything else depends on `origin_`, which `client` reads for each new client.
  void initTestCase() {
    service_.setProgram(QStringLiteral(SERVICE_PROGRAM));
    // Port 0 lets the system pick a free port, so the address is known only from the service's
    // output.
    service_.setArguments({QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                           QStringLiteral("0"), QStringLiteral("--cert"), QStringLiteral(TARNEL_DEV_CERT),
                           QStringLiteral("--key"), QStringLiteral(TARNEL_DEV_KEY)});
    service_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Standard output gathers in `log_`, which both this function and `signIn` search; error
    // output goes straight to the test's own.
    connect(&service_, &QProcess::readyReadStandardOutput, this, [this] { log_ += service_.readAllStandardOutput(); });
    service_.start();
    QVERIFY(service_.waitForStarted());
    static const QRegularExpression listening(QStringLiteral("listening on (https://\\S+)"));
    QString origin;
    // `qWaitFor` runs the event loop, without which the lambda above would not fill `log_`. The
    // whole log is matched on each try because the line may arrive in pieces.
    QVERIFY(QTest::qWaitFor([&] {
      origin = listening.match(QString::fromUtf8(log_)).captured(1);
      return !origin.isEmpty();
    }, 10000));
    origin_ = origin;
  }

  void cleanupTestCase() {
    service_.kill();
    // Waits for the process to end, so that `service_` is not destroyed while it still runs.
    service_.waitForFinished();
  }

  void signsInAndReadsTheAccount() {
    const QString email = QStringLiteral("ana@example.org");
    const AccountSessionBundle bundle = signIn(email, QStringLiteral("Ana"));
    QVERIFY(!bundle.token.isEmpty());
    QCOMPARE(bundle.account.email, email);
    QCOMPARE(bundle.account.displayName, QStringLiteral("Ana"));
    QVERIFY(!bundle.account.id.isEmpty());
    QCOMPARE(await(client().me(bundle.token)), bundle.account);
    QCOMPARE(await(client().preferences(bundle.token)), bundle.preferences);

    // Differs from the defaults and holds a non-ASCII letter, so the text encoding is tested on
    // the way out and back. Both the answer to the save and a later read must equal it.
    const SyncedPreferences wanted{QStringLiteral("ca"), QStringLiteral("portàtil"), QStringLiteral("root"), true};
    QCOMPARE(await(client().savePreferences(bundle.token, wanted)), wanted);
    QCOMPARE(await(client().preferences(bundle.token)), wanted);

    QVERIFY(!await(client().createEnrollmentKey(bundle.token)).isEmpty());
  }

  void editsTheNodes() {
    const QString token = signIn(QStringLiteral("nodes@example.org"), QString()).token;
    const std::vector<Json> nodes = await(client().nodes(token));
    // The first node is renamed and the second deleted below, so the account must start with at
    // least two.
    QVERIFY(nodes.size() >= 2);
    for (const Json& node : nodes) QVERIFY(node.is_object() && node.contains("ID"));
    const QString first = QString::fromStdString(nodes[0]["ID"].get<std::string>());
    const QString second = QString::fromStdString(nodes[1]["ID"].get<std::string>());

    await(client().renameNode(token, first, QStringLiteral("servidor nuevo")));
    const std::vector<Json> renamed = await(client().nodes(token));
    QCOMPARE(renamed[0]["Hostname"].get<std::string>(), std::string("servidor nuevo"));

    await(client().deleteNode(token, second));
    QCOMPARE(await(client().nodes(token)).size(), nodes.size() - 1);
    // A second deletion of the same node must fail, which shows that the first one took effect.
    expectStatus(client().deleteNode(token, second), 404);
    expectStatus(client().deleteNode(token, QStringLiteral("no/such node")), 404);
  }

  void refusesBadInputAndDeadSessions() {
    expectStatus(client().requestOTP(QStringLiteral("not an address")), 400);
    expectStatus(client().verifyOTP(QStringLiteral("x@example.org"), QStringLiteral("000000"), QString()), 400);
    expectStatus(client().me(QStringLiteral("not-a-session")), 401);
    expectStatus(client().nodes(QString()), 401);

    const QString token = signIn(QStringLiteral("bye@example.org"), QString()).token;
    await(client().logout(token));
    expectStatus(client().me(token), 401);

    // The same address signs in again after the logout, because deletion needs a live session.
    // Deleting the account must end that session too.
    const QString other = signIn(QStringLiteral("bye@example.org"), QString()).token;
    await(client().deleteAccount(other));
    expectStatus(client().me(other), 401);
  }

 private:
  AccountApiClient client() const { return AccountApiClient(origin_, QStringLiteral(TARNEL_DEV_PIN)); }

  // Requests a code, reads it from the service's log and verifies it.
  AccountSessionBundle signIn(const QString& email, const QString& displayName) {
    // Cleared before the request, so that a code logged earlier for the same address cannot match;
    // one test signs in twice with one address.
    log_.clear();
    await(client().requestOTP(email));
    const QRegularExpression line(QStringLiteral("code for %1: (\\d{6})").arg(QRegularExpression::escape(email)));
    QString code;
    const bool logged = QTest::qWaitFor([&] {
      code = line.match(QString::fromUtf8(log_)).captured(1);
      return !code.isEmpty();
    }, 5000);
    // Throws instead of using QVERIFY, whose bare return does not compile in a function that
    // returns a value.
    if (!logged) throw std::runtime_error("the service logged no code for " + email.toStdString());
    return await(client().verifyOTP(email, code, displayName));
  }

  // Awaits a task that must fail with `status` and a message. It is a template because the
  // client's tasks have different result types.
  template <typename T>
  void expectStatus(QCoro::Task<T> task, int status) {
    try {
      await(std::move(task));
      // QFAIL and QCOMPARE return from this helper only; the test function that called it goes on
      // to its next line.
      QFAIL("no error");
    } catch (const AccountApiException& error) {
      QCOMPARE(error.statusCode(), status);
      QVERIFY(!error.message().isEmpty());
    }
  }

  QProcess service_;
  QByteArray log_;
  QString origin_;
};

}  // namespace tarnel

QTEST_GUILESS_MAIN(tarnel::AccountClientServiceTest)
#include "account_client_service_test.moc"
