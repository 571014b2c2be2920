// Every operation of the account client end to end against the local account service, started
// on free ports with the build's certificate.
#include <QTest>
#include <stdexcept>

#include "devices/node_list_reader.h"
#include "net/account_client.h"
#include "net/idle_connections.h"
#include "account_service_process.h"
#include "core/errors.h"
#include "support/await.h"

namespace tarnel {

using testing::await;

// Runs the account client against one service process that the test object owns, so every check
// goes through real requests. Slots take a short-lived client from client() and a session from
// signIn(), which feeds the code in the service's log back into the verification; expectStatus()
// checks refusals by their status. The service and the process-wide idle connections outlive a
// slot, so accounts and kept connections carry over to the next one. The slots therefore sign in
// under addresses of their own and clear the idle connections wherever a result depends on a new
// one.
class AccountClientServiceTest : public QObject {
  Q_OBJECT

 private slots:
  // A failure in initTestCase() makes Qt Test skip the other slots, so a missing service is
  // reported once.
  void initTestCase() { QVERIFY2(service_.running(), "the account service did not start"); }

  void signsInAndReadsTheAccount() {
    const QString email = QStringLiteral("ana@example.org");
    const AccountSessionBundle bundle = signIn(email, QStringLiteral("Ana"));
    QVERIFY(!bundle.token.isEmpty());
    QCOMPARE(bundle.account.email, email);
    QCOMPARE(bundle.account.displayName, QStringLiteral("Ana"));
    QVERIFY(!bundle.account.id.isEmpty());
    QCOMPARE(await(client().me(bundle.token)), bundle.account);
    QCOMPARE(await(client().preferences(bundle.token)), bundle.preferences);

    // The à must survive both the request's encoding and the reply's decoding. The separate read
    // after the save shows the values were stored, not just echoed.
    const SyncedPreferences wanted{QStringLiteral("ca"), QStringLiteral("portàtil"), QStringLiteral("root"), true};
    QCOMPARE(await(client().savePreferences(bundle.token, wanted)), wanted);
    QCOMPARE(await(client().preferences(bundle.token)), wanted);

    QVERIFY(!await(client().createEnrollmentKey(bundle.token)).isEmpty());
  }

  void editsTheNodes() {
    const QString token = signIn(QStringLiteral("nodes@example.org"), QString()).token;
    const QList<MeshDevice> nodes = NodeListReader().read(await(client().nodes(token)));
    // One node is renamed and another deleted, so two are needed; a failed QVERIFY leaves the slot
    // before nodes[1] is read.
    QVERIFY(nodes.size() >= 2);
    for (const MeshDevice& node : nodes) QVERIFY(node.id() != QLatin1String("-"));
    const QString first = nodes[0].id();
    const QString second = nodes[1].id();

    await(client().renameNode(token, first, QStringLiteral("servidor nuevo")));
    const QList<MeshDevice> renamed = NodeListReader().read(await(client().nodes(token)));
    QCOMPARE(renamed[0].name(), QStringLiteral("servidor nuevo"));

    await(client().deleteNode(token, second));
    QCOMPARE(NodeListReader().read(await(client().nodes(token))).size(), nodes.size() - 1);
    expectStatus(client().deleteNode(token, second), 404);
    // This id holds a slash and a space, which cannot stand raw in a single path segment.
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

    // The logout ended the first session, so deleting the account takes a second sign-in.
    const QString other = signIn(QStringLiteral("bye@example.org"), QString()).token;
    await(client().deleteAccount(other));
    expectStatus(client().me(other), 401);
  }

  // The service's answers leave the connection open: the next GET needs no new handshake.
  void keepsTheConnectionTheServiceLeavesOpen() {
    const QString token = signIn(QStringLiteral("kept@example.org"), QString()).token;
    // Drops what the sign-in left behind, so the one connection counted below comes from me().
    IdleConnections::instance().clear();
    await(client().me(token));
    QCOMPARE(IdleConnections::instance().size(), std::size_t{1});
  }

  void faultsOfTheService() {
    const QString token = signIn(QStringLiteral("faults@example.org"), QString()).token;
    // Served in this order, one request each: a dropped connection, a non-UTF-8 body, a redirect.
    const QByteArray rules[] = {
        R"({"path":"/api/v1/account/me","count":1,"drop":true})",
        R"({"path":"/api/v1/account/me","count":1,"status":200,"body_base64":"/w=="})",
        R"({"path":"/api/v1/account/me","count":1,"location":"https://127.0.0.1:1/"})",
    };
    for (const QByteArray& rule : rules) QVERIFY(service_.addFault(rule));
    // On a new connection: a kept one that ends unanswered is the service closing it while it
    // waited, and the GET would go once more.
    IdleConnections::instance().clear();
    QVERIFY(!testing::errorText<NetworkException>(client().me(token)).isEmpty());
    QCOMPARE(testing::errorText<FormatException>(client().me(token)), QStringLiteral("Invalid UTF-8 in the response body"));
    // The redirect comes back as a status; following it to port 1 could not yield this 302.
    expectStatus(client().me(token), 302);
    // Each rule counted for one request, so the fourth is answered normally.
    QCOMPARE(await(client().me(token)).email, QStringLiteral("faults@example.org"));
  }

 private:
  // Returns a temporary that lives to the end of the full expression; callers await its task
  // within that expression.
  AccountApiClient client() const { return AccountApiClient(service_.base(), QStringLiteral(TARNEL_DEV_PIN)); }

  // Requests a code, reads it from the service's log and verifies it.
  AccountSessionBundle signIn(const QString& email, const QString& displayName) {
    await(client().requestOTP(email));
    const QString code = service_.waitForCode(email);
    // QVERIFY returns without a value, which a function with a result cannot do, so this throws.
    if (code.isEmpty()) throw std::runtime_error("the service logged no code for " + email.toStdString());
    return await(client().verifyOTP(email, code, displayName));
  }

  // Passes only for an AccountApiException with this status; any other exception goes on to the
  // caller. A failed check returns from this helper, not from the slot, which carries on.
  template <typename T>
  void expectStatus(QCoro::Task<T> task, int status) {
    try {
      await(std::move(task));
      QFAIL("no error");
    } catch (const AccountApiException& error) {
      QCOMPARE(error.statusCode(), status);
      QVERIFY(!error.message().isEmpty());
    }
  }

  testing::AccountServiceProcess service_;
};

}  // namespace tarnel

QTEST_GUILESS_MAIN(tarnel::AccountClientServiceTest)
#include "account_client_service_test.moc"
