// The account client against a loopback HTTPS server with canned answers: what it sends, and
// how it reads odd answers.
#include <QTest>

#include "net/account_client.h"
#include "core/errors.h"
#include "devices/node_list_reader.h"
#include "l10n/l10n.h"
#include "support/await.h"
#include "support/tls_test_server.h"

namespace tarnel {

using testing::await;
using testing::errorText;
using testing::TlsTestServer;

namespace {

// Runs the account client against one TLS server that lives for the whole class. A test queues raw
// answers, makes its calls, and then checks both the decoded result and the request text the
// server recorded. Answers are used up in the order they were queued, so they must be queued in
// the order of the calls. Recorded requests and connection counts carry on from test to test,
// which is why tests look at the last few requests or compare with a count taken beforehand.
QByteArray ok(const QByteArray& json) { return TlsTestServer::response(200, "OK", json); }

}  // namespace

class AccountClientCannedTest : public QObject {
  Q_OBJECT

 private slots:
  // Spanish is set because the expected error texts are the Spanish ones. The key comes before the
  // server, whose certificate is made from it, and its pin is what client() later trusts.
  void initTestCase() {
    L::setLang(AppLang::es);
    key_ = factory_.makeKey(testing::KeyType::Ec);
    server_ = std::make_unique<TlsTestServer>(key_, factory_.selfSigned(key_));
  }

  // An answer left over from a failed test would otherwise be served to the next one.
  void init() { answers_.clear(); }

  void sendsBearerHeaderOnlyWithAToken() {
    answer(ok(R"({"id":"u1","email":"ana@example.org","display_name":"Ana"})"));
    answer(ok(R"({"id":"u1"})"));
    const AccountProfile profile = await(client().me(QStringLiteral("tok-1")));
    QCOMPARE(profile, (AccountProfile{QStringLiteral("u1"), QStringLiteral("ana@example.org"), QStringLiteral("Ana")}));
    // The whole request is compared, so an added header, a changed order or different letter case
    // in a name fails here.
    QCOMPARE(lastRequests(1)[0],
             QStringLiteral("GET /api/v1/account/me HTTP/1.1\r\nHost: 127.0.0.1:%1\r\naccept: application/json\r\n"
                            "authorization: Bearer tok-1\r\n\r\n").arg(server_->port()));
    // A null token leaves the header out altogether instead of sending an empty Bearer.
    await(client().me(QString()));
    QVERIFY(!lastRequests(1)[0].contains(QLatin1String("authorization"), Qt::CaseInsensitive));
  }

  void sendsBodiesAsCompactJsonInTheirKeyOrder() {
    answer(ok(R"({"token":"t","account":{"id":"u1"},"preferences":{"locale":"ca","auto_connect":true}})"));
    answer(ok(R"({"locale":"en","device_name":"pc","default_ssh_user":"root","auto_connect":"true"})"));
    const AccountSessionBundle bundle =
        await(client().verifyOTP(QStringLiteral("ana@example.org"), QStringLiteral("123456"), QString()));
    QCOMPARE(bundle.token, QStringLiteral("t"));
    QCOMPARE(bundle.account.id, QStringLiteral("u1"));
    QCOMPARE(bundle.preferences.locale, QStringLiteral("ca"));
    QVERIFY(bundle.preferences.autoConnect);
    const QString verify = lastRequests(1)[0];
    QVERIFY2(verify.startsWith(QLatin1String("POST /api/v1/account/otp/verify HTTP/1.1\r\n")), qPrintable(verify));
    QVERIFY(verify.contains(QLatin1String("\r\ncontent-type: application/json; charset=utf-8\r\n")));
    // The null display name is sent as an empty string, neither dropped nor written as null.
    QVERIFY(verify.endsWith(QLatin1String("\r\n\r\n{\"email\":\"ana@example.org\",\"code\":\"123456\",\"display_name\":\"\"}")));

    const SyncedPreferences saved = await(client().savePreferences(
        QStringLiteral("tok"), SyncedPreferences{QStringLiteral("es"), QStringLiteral("mi pc"), QStringLiteral("meshop"), true}));
    QVERIFY(lastRequests(1)[0].startsWith(QLatin1String("PUT /api/v1/account/preferences ")));
    QVERIFY(lastRequests(1)[0].endsWith(
        QLatin1String(R"({"locale":"es","device_name":"mi pc","default_ssh_user":"meshop","auto_connect":true})")));
    // The answer carried auto_connect as the string "true". Only a JSON boolean switches it on, so
    // it reads as false.
    QCOMPARE(saved, (SyncedPreferences{QStringLiteral("en"), QStringLiteral("pc"), QStringLiteral("root"), false}));
  }

  void readsMissingPartsAsEmpty() {
    // The token is absent and the preferences are a string, not an object; both read as empty, and
    // the account id alone is enough for a session.
    answer(ok(R"({"account":{"id":"u1"},"preferences":"x"})"));
    const AccountSessionBundle bundle = await(client().verifyOTP(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("A")));
    QCOMPARE(bundle.token, QString());
    QCOMPARE(bundle.account, (AccountProfile{QStringLiteral("u1"), {}, {}}));
    QCOMPARE(bundle.preferences, SyncedPreferences{});
    // Without an account id there is nothing to keep the session under.
    answer(ok(R"({"token":"t","account":[1]})"));
    QCOMPARE(errorText<FormatException>(client().verifyOTP(QStringLiteral("a"), QStringLiteral("1"), QString())),
             QStringLiteral("El servidor devolvió una sesión inválida"));
    // Scalars of another type are taken as their text, so 7 becomes "7" and true becomes "true",
    // while null becomes empty.
    QCOMPARE(AccountProfile::fromJson(Json::parse(R"({"id":7,"email":null,"display_name":true})")),
             (AccountProfile{QStringLiteral("7"), QString(), QStringLiteral("true")}));
    QVERIFY(!SyncedPreferences::fromJson(Json::parse(R"({"auto_connect":1})")).autoConnect);
  }

  // An unescaped slash in an id would split it into two segments and address another path. Here
  // the slash becomes %2F and the space %20, not a plus sign.
  void encodesTheNodeIdAsOnePathSegment() {
    answer(TlsTestServer::response(204, "No Content", ""));
    answer(TlsTestServer::response(204, "No Content", ""));
    await(client().renameNode(QStringLiteral("tok"), QStringLiteral("a/b c"), QStringLiteral("nuevo")));
    QVERIFY(lastRequests(1)[0].startsWith(QLatin1String("PATCH /api/v1/account/nodes/a%2Fb%20c HTTP/1.1\r\n")));
    QVERIFY(lastRequests(1)[0].endsWith(QLatin1String("\r\n\r\n{\"hostname\":\"nuevo\"}")));
    // The ñ goes out as its two UTF-8 bytes, C3 B1. The characters ?, # and % must be escaped, or
    // they would start a query, a fragment or an escape; the other marks stay as they are.
    await(client().deleteNode(QStringLiteral("tok"), QStringLiteral("ñ-_.!~*'()?#%")));
    QVERIFY(lastRequests(1)[0].startsWith(
        QLatin1String("DELETE /api/v1/account/nodes/%C3%B1-_.!~*'()%3F%23%25 HTTP/1.1\r\n")));
  }

  // Escaping leaves dots alone, so these ids need a check of their own. Once dot segments are
  // resolved, /api/v1/account/nodes/.. is /api/v1/account/, and a DELETE there is the request
  // deleteAccount sends.
  void refusesIdsThatAreNotOneNodesSegment() {
    const int before = server_->connections();
    for (const QString& id : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
      QCOMPARE(errorText<FormatException>(client().deleteNode(QStringLiteral("tok"), id)),
               QStringLiteral("Identificador de dispositivo no válido"));
      QCOMPARE(errorText<FormatException>(client().renameNode(QStringLiteral("tok"), id, QStringLiteral("x"))),
               QStringLiteral("Identificador de dispositivo no válido"));
    }
    // The refusal comes before any connection is opened.
    QCOMPARE(server_->connections(), before);
    // Three dots have no special meaning in a path, so this id is sent like any other.
    answer(TlsTestServer::response(204, "No Content", ""));
    await(client().deleteNode(QStringLiteral("tok"), QStringLiteral("...")));
    QVERIFY(lastRequests(1)[0].startsWith(QLatin1String("DELETE /api/v1/account/nodes/... HTTP/1.1\r\n")));
  }

  void usesOnlyTheOriginOfTheBaseUrl() {
    answer(TlsTestServer::response(204, "No Content", ""));
    // The surrounding spaces are trimmed, and the path, query and fragment are dropped, leaving
    // scheme, host and port.
    const AccountApiClient api(QStringLiteral(" https://127.0.0.1:%1/ignored/path?x=1#frag ").arg(server_->port()), key_.pin);
    await(api.deleteAccount(QStringLiteral("tok")));
    QVERIFY(lastRequests(1)[0].startsWith(QLatin1String("DELETE /api/v1/account/ HTTP/1.1\r\n")));
  }

  void nodesAreObjects() {
    // Three answers for three reads: a list with odd entries, data that is not an array, and no
    // data at all. The last two give an empty list, not an error.
    answer(ok(R"({"data":[{"name":"b","id":"n1"},5,"x",null,[1]]})"));
    answer(ok(R"({"data":{}})"));
    answer(ok(R"({"other":[]})"));
    const QList<MeshDevice> nodes = await(devices());
    QCOMPARE(nodes.size(), 5);
    QCOMPARE(nodes[0].id(), QStringLiteral("n1"));
    QCOMPARE(nodes[0].name(), QStringLiteral("b"));
    // Entries that are not objects keep their place and read as a device made from an empty
    // object, so five entries stay five.
    for (qsizetype i = 1; i < nodes.size(); ++i) QCOMPARE(nodes[i], MeshDevice::fromJson(Json::object()));
    QVERIFY(await(devices()).empty());
    QVERIFY(await(devices()).empty());
  }

  void emptySuccessIsAnEmptyObject() {
    for (int i = 0; i < 3; ++i) answer(TlsTestServer::response(204, "No Content", ""));
    // A body of white space counts as empty too. It is fourth in the queue, so the preferences
    // call receives it.
    answer(ok(" \n "));
    await(client().logout(QStringLiteral("tok")));
    await(client().deleteNode(QStringLiteral("tok"), QStringLiteral("n1")));
    // An account needs its id: an empty `me` is not a profile of empty texts.
    QCOMPARE(errorText<FormatException>(client().me(QStringLiteral("tok"))),
             QStringLiteral("El servidor devolvió una sesión inválida"));
    QCOMPARE(await(client().preferences(QStringLiteral("tok"))), SyncedPreferences{});
    // Four calls were made since the start of the test, so index 0 of the last four is the logout.
    // It has no body but still states a length of 0, and names no content type.
    QVERIFY(lastRequests(4)[0].startsWith(QLatin1String("POST /api/v1/account/logout HTTP/1.1\r\n")));
    QVERIFY(lastRequests(4)[0].contains(QLatin1String("\r\nContent-Length: 0\r\n")));
    QVERIFY(!lastRequests(4)[0].contains(QLatin1String("content-type")));
  }

  // The message is the body's "error" value as text when there is one that is not null, so 42
  // gives "42". Otherwise it is the whole body as received, and for an empty body "HTTP" and the
  // status.
  void errorAnswers_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QByteArray html = "<html><body><h1>500 Internal Server Error</h1></body></html>";
    QTest::newRow("error sentence") << TlsTestServer::response(400, "Bad Request", R"({"error":"Correo no válido."})")
                                    << 400 << QStringLiteral("Correo no válido.");
    QTest::newRow("502 empty") << TlsTestServer::response(502, "Bad Gateway", "") << 502 << QStringLiteral("HTTP 502");
    QTest::newRow("HTML page") << TlsTestServer::response(500, "Internal Server Error", html) << 500
                               << QString::fromLatin1(html);
    QTest::newRow("null error") << TlsTestServer::response(401, "Unauthorized", R"({"error":null})") << 401
                                << QStringLiteral(R"({"error":null})");
    QTest::newRow("no error key") << TlsTestServer::response(404, "Not Found", R"({"detail":"x"})") << 404
                                  << QStringLiteral(R"({"detail":"x"})");
    QTest::newRow("error not a string") << TlsTestServer::response(409, "Conflict", R"({"error":42})") << 409
                                        << QStringLiteral("42");
    QTest::newRow("array body") << TlsTestServer::response(400, "Bad Request", R"(["error"])") << 400
                                << QStringLiteral(R"(["error"])");
    // Following the redirect would lead to another port, and the caller would not see status 302.
    QTest::newRow("302 not followed")
        << TlsTestServer::response(302, "Found", "", "Location: https://127.0.0.1:1/\r\n") << 302 << QStringLiteral("HTTP 302");
  }
  void errorAnswers() {
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QString, message);
    // The fetched column hides the method of the same name, hence the explicit this.
    this->answer(answer);
    const int before = server_->connections();
    try {
      await(client().me(QStringLiteral("tok")));
      QFAIL("no error");
    } catch (const AccountApiException& error) {
      QCOMPARE(error.statusCode(), status);
      QCOMPARE(error.message(), message);
      QCOMPARE(error.text(), message);
    }
    // Exactly one connection: an error answer is not tried again.
    QCOMPARE(server_->connections(), before + 1);
  }

  void undecodableSuccessIsAFormatError_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    // C3 opens a two-byte sequence, but 28 is not a continuation byte.
    QTest::newRow("not UTF-8") << QByteArray("{\"id\":\"\xC3\x28\"}") << QStringLiteral("Invalid UTF-8 in the response body");
    QTest::newRow("not JSON") << QByteArray("<html>hello</html>")
                              << QStringLiteral("parse error at line 1, column 1: syntax error while parsing value"
                                                " - invalid literal; last read: '<'");
    // 1e400 is valid JSON but lies beyond the largest double, about 1.8e308.
    QTest::newRow("number overflow") << QByteArray(R"({"id":1e400})")
                                     << QStringLiteral("number overflow parsing '1e400'");
    // Nothing may recurse once per level of outside data: 20,000 levels overflowed the stack.
    QTest::newRow("20,000 levels") << "{\"id\":" + QByteArray(20'000, '[') + QByteArray(20'000, ']') + "}"
                                   << QStringLiteral("parse error at byte 70: nested deeper than 64 levels");
    // Objects count as levels too: two of them and 63 arrays make 65. Eleven bytes come before the
    // brackets, so the last one is byte 74.
    QTest::newRow("65 levels, in an object") << "{\"id\":{\"a\":" + QByteArray(63, '[') + QByteArray(63, ']') + "}}"
                                             << QStringLiteral("parse error at byte 74: nested deeper than 64 levels");
  }
  void undecodableSuccessIsAFormatError() {
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    // Queued twice, since each of the two readers below makes its own request.
    answer(ok(body));
    answer(ok(body));
    QCOMPARE(errorText<FormatException>(client().me(QStringLiteral("tok"))), message);
    // The node list has a reader of its own, with the same errors.
    QCOMPARE(errorText<FormatException>(devices()), message);
  }

  void readsSixtyFourLevels() {
    // Brackets inside strings are not levels.
    const QByteArray levels = QByteArray(63, '[') + "\"[{\\\"[\"" + QByteArray(63, ']');
    answer(ok("{\"locale\":" + levels + "}"));
    // A locale that is an array is returned as its JSON text.
    QCOMPARE(await(client().preferences(QStringLiteral("tok"))).locale, QString::fromLatin1(levels));
    // An error body that cannot be parsed, here for its depth, becomes the message itself; the
    // HTTP error is not replaced by a format error.
    answer(TlsTestServer::response(500, "Internal Server Error", QByteArray(20'000, '[')));
    QCOMPARE(errorText<AccountApiException>(client().me(QStringLiteral("tok"))), QString(20'000, QLatin1Char('[')));
  }

  void enrollmentKeyIsRequired() {
    answer(ok(R"({"key":" k-1 "})"));
    for (const QByteArray& body : {QByteArray("{}"), QByteArray(R"({"key":null})"), QByteArray(R"({"key":""})")}) answer(ok(body));
    // The key is passed on exactly as received, spaces included.
    QCOMPARE(await(client().createEnrollmentKey(QStringLiteral("tok"))), QStringLiteral(" k-1 "));
    // A missing, a null and an empty key are all refused with the same message.
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(errorText<FormatException>(client().createEnrollmentKey(QStringLiteral("tok"))),
               QStringLiteral("El servidor no devolvió una auth key."));
    }
  }

  void pinAndEndpointProblems() {
    const int before = server_->connections();
    const QString url = QStringLiteral("https://127.0.0.1:%1").arg(server_->port());
    QCOMPARE(errorText<FormatException>(AccountApiClient(url, QStringLiteral("sha256:abc")).me(QStringLiteral("t"))),
             QStringLiteral("TLS pin inválido"));
    // A blank pin is an error; it does not mean connecting without one.
    QCOMPARE(errorText<FormatException>(AccountApiClient(url, QStringLiteral(" ")).me(QStringLiteral("t"))),
             QStringLiteral("TLS pin inválido"));
    QCOMPARE(errorText<FormatException>(AccountApiClient(QStringLiteral("http://127.0.0.1:1"), key_.pin).me(QStringLiteral("t"))),
             QStringLiteral("A valid HTTPS endpoint is required"));
    // None of the three problems above reaches the network.
    QCOMPARE(server_->connections(), before);

    const qint64 bytes = server_->applicationBytes();
    // This pin has the right form, so the mismatch can only show once the server has presented its
    // certificate.
    const QString otherPin = QStringLiteral("sha256:") + QString(64, QLatin1Char('0'));
    QCOMPARE(errorText<FormatException>(AccountApiClient(url, otherPin).me(QStringLiteral("t"))),
             QStringLiteral("El certificado del servidor no coincide con el TLS pin configurado."));
    // Wait for the connections to close before counting, so that bytes arriving late are not
    // missed. An unchanged count means that no request, and so no bearer token, was sent to a
    // server with the wrong certificate.
    QVERIFY(server_->waitForClosed(server_->connections()));
    QCOMPARE(server_->applicationBytes(), bytes);
  }

  void networkErrorsPassUnchanged() {
    quint16 port = 0;
    {
      // Port 0 lets the system choose a free port. The inner scope closes the listener again, so
      // the connection below is refused.
      QTcpServer closed;
      QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
      port = closed.serverPort();
    }
    const AccountApiClient api(QStringLiteral("https://127.0.0.1:%1").arg(port), key_.pin);
    QVERIFY(errorText<NetworkException>(api.logout(QStringLiteral("t"))).contains(QLatin1String("Connection refused")));
  }

 private:
  AccountApiClient client() const {
    return AccountApiClient(QStringLiteral("https://127.0.0.1:%1").arg(server_->port()), key_.pin);
  }

  // The node list as the controller reads it.
  QCoro::Task<QList<MeshDevice>> devices() const {
    // The temporary client is destroyed at the end of this line, before the task is awaited, so
    // the running request must not depend on that object.
    QCoro::Task<QByteArray> asking = client().nodes(QStringLiteral("tok"));
    const QByteArray answer = co_await std::move(asking);
    co_return NodeListReader().read(answer);
  }

  // Queues the answer for the next request.
  void answer(const QByteArray& raw) {
    answers_.append(raw);
    // Set again on each call, with the same effect. A request beyond the queue gets a 500, which a
    // test sees as an error answer instead of waiting for nothing.
    server_->setResponder([this](const QByteArray&) {
      return answers_.isEmpty() ? TlsTestServer::response(500, "No answer queued", "") : answers_.takeFirst();
    });
  }

  // Returns the requests oldest first, so index 0 is the one made count requests ago. At least
  // count requests must have been recorded, or the index would start below zero.
  QStringList lastRequests(qsizetype count) const {
    QStringList out;
    const QByteArrayList& all = server_->requests();
    for (qsizetype i = all.size() - count; i < all.size(); ++i) out.append(QString::fromUtf8(all[i]));
    return out;
  }

  testing::CertificateFactory factory_;
  // Shared by the server's certificate and the pin given to the client; the two must come from the
  // same key for a connection to succeed.
  testing::TestKey key_;
  std::unique_ptr<TlsTestServer> server_;
  QByteArrayList answers_;
};

}  // namespace tarnel

QTEST_GUILESS_MAIN(tarnel::AccountClientCannedTest)
#include "account_client_canned_test.moc"
