// The pinned exchange against real TLS servers on loopback.
#include <QElapsedTimer>
#include <QFile>
#include <QHostInfo>
#include <QNetworkProxyFactory>
#include <QTest>
#include <memory>
#include <optional>

#include "core/errors.h"
#include "net/https_transport.h"
#include "support/await.h"
#include "support/tls_test_server.h"
#include "net/tls_pin.h"

namespace tarnel {

using testing::await;
using testing::CertificateFactory;
using testing::CertificateOptions;
using testing::errorText;
using testing::KeyType;
using testing::RawTcpServer;
using testing::TestCertificate;
using testing::TestKey;
using testing::TlsTestServer;

namespace {

// Sends requests through the pinned client to servers on loopback and checks both ends: the answer
// or exception the client gives, and what the server counted and received. Slots build a request
// with get(), start the server they need and await the exchange, or take its error text through
// errorText(). Plain TCP servers that never answer serve to capture a ClientHello or to force a
// time-out, and a relay damages records in transit. The keys and the usual certificate are made
// once in initTestCase(), which has to run first; servers belong to a single run of a slot, so
// their counts do too.
HttpRequest get(const QString& host, quint16 port, const QString& path = QStringLiteral("/")) {
  QUrl url;
  url.setScheme(QStringLiteral("https"));
  url.setHost(host);
  url.setPort(port);
  // setPath() would by default take each % literally and turn a%2Fb into a%252Fb; TolerantMode
  // keeps escapes that are already there.
  url.setPath(path, QUrl::TolerantMode);
  return HttpRequest{"GET", url, {{"accept", "application/json"}}, std::nullopt};
}

HttpRequest get(quint16 port, const QString& path = QStringLiteral("/")) {
  return get(QStringLiteral("127.0.0.1"), port, path);
}

// Relays connections to a server on 127.0.0.1. Once the client has written twice (its
// ClientHello, then the end of its handshake with the request), it flips one byte inside the
// next record the server sends (past its 5-byte header): a record that fails its check.
class TamperingRelay : public QTcpServer {
 public:
  // Port 0 lets the system pick a free port, which port() reports afterwards.
  explicit TamperingRelay(quint16 target) : target_(target) { listen(QHostAddress::LocalHost, 0); }
  quint16 port() const { return serverPort(); }

 protected:
  // Pairs each accepted client with a connection of its own to the target. The count and the flag
  // are held by shared pointers because the lambdas that use them run long after this method has
  // returned.
  void incomingConnection(qintptr descriptor) override {
    auto* client = new QTcpSocket(this);
    client->setSocketDescriptor(descriptor);
    auto* server = new QTcpSocket(this);
    // Returns before the connection stands; what the client sends meanwhile waits in the socket's
    // write buffer.
    server->connectToHost(QHostAddress::LocalHost, target_);
    auto writes = std::make_shared<int>(0);
    auto damaged = std::make_shared<bool>(false);
    connect(client, &QTcpSocket::readyRead, server, [=] {
      ++*writes;
      server->write(client->readAll());
    });
    connect(server, &QTcpSocket::readyRead, client, [=] {
      QByteArray bytes = server->readAll();
      // The server's first flight was all relayed before the client could end its handshake,
      // so what comes after begins with a record.
      if (*writes >= 2 && !*damaged && bytes.size() > 10) {
        // Offsets 0 to 4 are the record header, so byte 10 lies in the protected content: the
        // record keeps its length and is read whole, but no longer passes its check. Inverting all
        // the bits guarantees a changed value, and the size test above guarantees that the byte
        // exists.
        bytes[10] = static_cast<char>(~bytes[10]);
        *damaged = true;
      }
      client->write(bytes);
    });
    // Passes the end of either side on to the other. disconnectFromHost() first sends what is
    // still buffered, so the last bytes are not cut off.
    connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
    connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
  }

 private:
  quint16 target_;
};

// The name goes into the request's URL, and the address is where the test server has to listen for
// that name to reach it.
struct LoopbackAlias {
  QString name;
  QHostAddress address;
};

// A host name other than localhost whose every address is loopback (127.0.0.1, or Debian's
// 127.0.1.1 for the machine's own name): Qt applies proxies to names, never to loopback
// literals or "localhost".
std::optional<LoopbackAlias> loopbackAlias() {
  // Names from /etc/hosts first: they resolve without asking a name server.
  QStringList candidates;
  // A file that cannot be opened only leaves out its names; the candidates added below are still
  // tried.
  QFile hosts(QStringLiteral("/etc/hosts"));
  if (hosts.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : hosts.readAll().split('\n')) {
      const QList<QByteArray> fields = line.simplified().split(' ');
      if (fields.size() < 2 || !fields[0].startsWith("127.")) continue;
      for (qsizetype i = 1; i < fields.size() && !fields[i].startsWith('#'); ++i) {
        candidates.append(QString::fromLatin1(fields[i]));
      }
    }
  }
  candidates << QHostInfo::localHostName() << QStringLiteral("localhost.localdomain");
  for (const QString& name : candidates) {
    if (name.isEmpty() || name.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) continue;
    // Blocks until the name is resolved, which is why the names from the hosts file stand first in
    // the list.
    const QList<QHostAddress> addresses = QHostInfo::fromName(name).addresses();
    // all_of is true for an empty list, so a name that does not resolve has to be ruled out
    // separately. A name that also maps to ::1 is turned down, since the server listens on one
    // IPv4 address only.
    if (!addresses.isEmpty() &&
        std::all_of(addresses.begin(), addresses.end(), [](const QHostAddress& a) {
          return a.isLoopback() && a.protocol() == QAbstractSocket::IPv4Protocol;
        })) {
      return LoopbackAlias{name, addresses.first()};
    }
  }
  return std::nullopt;
}

}  // namespace

class HttpsTransportTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(QSslSocket::supportsSsl());
    // The certificate is made from pinned_, so that key has to come first.
    pinned_ = factory_.makeKey(KeyType::Ec);
    other_ = factory_.makeKey(KeyType::Ec);
    selfSigned_ = factory_.selfSigned(pinned_);
  }

  // Qt Test runs the slot of the same name once for each row added here.
  void acceptsAnyCertificateOfThePinnedKey_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("self-signed") << 0;
    QTest::newRow("expired") << 1;
    QTest::newRow("issued for another host") << 2;
    QTest::newRow("version 1, RSA") << 3;
  }
  void acceptsAnyCertificateOfThePinnedKey() {
    QFETCH(int, kind);
    // Working copies, because the last kind replaces the key along with the certificate; kind 0
    // keeps both as they are.
    TestKey key = pinned_;
    TestCertificate certificate = selfSigned_;
    if (kind == 1) certificate = factory_.selfSigned(pinned_, CertificateOptions{.expired = true});
    if (kind == 2) certificate = factory_.selfSigned(pinned_, CertificateOptions{.commonName = QStringLiteral("elsewhere.example")});
    if (kind == 3) {
      key = factory_.makeKey(KeyType::Rsa);
      certificate = factory_.selfSigned(key, CertificateOptions{.version3 = false});
    }
    TlsTestServer server(key, certificate);
    // Two pins separated by a comma, with the server's key second: a match on any entry has to be
    // enough, not just on the first.
    const HttpResponse response =
        await(createPinnedHttpClient(other_.pin + QStringLiteral(",") + key.pin).send(get(server.port())));
    QCOMPARE(response.statusCode, 200);
    QCOMPARE(response.body, QByteArray("ok"));
  }

  void refusesAnUnpinnedKeyBeforeSendingAnything() {
    TlsTestServer server(other_, factory_.selfSigned(other_));
    const QString text = errorText<TlsHandshakeException>(
        createPinnedHttpClient(pinned_.pin).send(get(server.port())));
    QCOMPARE(text, QStringLiteral("TLS SPKI pin mismatch"));
    // Waits for the close before reading the counts, so that a byte still on its way could not be
    // missed.
    QVERIFY(server.waitForClosed(1));
    QCOMPARE(server.connections(), 1);
    QCOMPARE(server.applicationBytes(), 0);
    QVERIFY(server.requests().isEmpty());
  }

  void writesTheRequestAndOffersOnlyHttp11() {
    TlsTestServer server(pinned_, selfSigned_);
    HttpRequest request = get(server.port(), QStringLiteral("/api/v1/x/a%2Fb%20c"));
    request.url.setQuery(QStringLiteral("q=1"));
    request.method = "PUT";
    request.body = QByteArray("{\"a\":1}");
    await(createPinnedHttpClient(pinned_.pin).send(request));
    QCOMPARE(server.requests().size(), 1);
    // arg() fills the lowest-numbered marker, here the %1 of the port. The %2F and %20 of the path
    // look like markers 2 and 20 to it and stay as they are, but a second arg() would replace one
    // of them. Content-Length is 7 for the seven bytes of {"a":1}.
    QCOMPARE(QString::fromLatin1(server.requests()[0]),
             QStringLiteral("PUT /api/v1/x/a%2Fb%20c?q=1 HTTP/1.1\r\nHost: 127.0.0.1:%1\r\n"
                            "accept: application/json\r\nContent-Length: 7\r\n\r\n"
                            "{\"a\":1}").arg(server.port()));
    // The server offers h2 first; only http/1.1 was on the client's list.
    QCOMPARE(server.negotiatedProtocols(), QByteArrayList{"http/1.1"});
  }

  // The ClientHello names the server (server_name, extension 0) by its host name only: an
  // address is never sent as a name.
  void namesTheServerOnlyByHostName_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QByteArray>("named");
    QTest::newRow("address") << QStringLiteral("127.0.0.1") << QByteArray();
    QTest::newRow("host name") << QStringLiteral("localhost") << QByteArray("localhost");
  }
  void namesTheServerOnlyByHostName() {
    QFETCH(QString, host);
    QFETCH(QByteArray, named);
    RawTcpServer silent;
    PinnedHttpClient client = createPinnedHttpClient(pinned_.pin);
    client.setConnectTimeout(std::chrono::milliseconds(300));
    // The server never answers, so this ends in the 300 ms time-out. The error text is dropped:
    // only the ClientHello sent before it matters.
    errorText<NetworkException>(client.send(get(host, silent.port())));
    const QMap<int, QByteArray> extensions = testing::extensionsOfClientHello(silent.firstBytes());
    // An unread ClientHello would give an empty map, and the address row, which expects no name,
    // would then pass for the wrong reason.
    QVERIFY(extensions.contains(0x10));  // the ClientHello was read
    // server_name_list (2 bytes of length), then one entry: type 0, 2 bytes of length, the name.
    QCOMPARE(extensions.value(0).mid(5), named);
    // value(0) is empty for a missing extension as well as for an empty one, so its presence is
    // checked on its own.
    QCOMPARE(extensions.contains(0), !named.isEmpty());
  }

  void boundsConnectAndHandshakeAndOffersAlpn() {
    RawTcpServer silent;  // accepts TCP, never answers the ClientHello
    PinnedHttpClient client = createPinnedHttpClient(pinned_.pin);
    // Checks the default before the next line replaces it with a limit short enough for a test.
    QCOMPARE(client.connectTimeout(), std::chrono::milliseconds(8000));
    client.setConnectTimeout(std::chrono::milliseconds(300));
    QElapsedTimer clock;
    clock.start();
    const QString text = errorText<NetworkException>(client.send(get(silent.port())));
    QVERIFY2(text.contains(QLatin1String("timed out")), qPrintable(text));
    // Ten milliseconds of slack allow for a timer that fires slightly early. The upper bound lies
    // well under the default of 8000 ms, so it was the 300 ms limit that ended the attempt.
    QVERIFY(clock.elapsed() >= 290);
    QVERIFY(clock.elapsed() < 3000);
    QCOMPARE(testing::alpnOfClientHello(silent.firstBytes()), QByteArrayList{"http/1.1"});
  }

  void boundsThePeersSilenceAfterTheRequest() {
    TlsTestServer server(pinned_, selfSigned_);
    server.setSilent(true);
    PinnedHttpClient client = createPinnedHttpClient(pinned_.pin);
    QCOMPARE(client.responseTimeout(), std::chrono::milliseconds(30000));
    client.setResponseTimeout(std::chrono::milliseconds(200));
    const QString text = errorText<NetworkException>(client.send(get(server.port())));
    QVERIFY2(text.contains(QLatin1String("timed out")), qPrintable(text));
    // The request arrived once: the time-out did not make the client send it again.
    QCOMPARE(server.requests().size(), 1);
    QVERIFY(server.waitForClosed(1));
  }

  // Records damaged after the handshake fail the exchange with the TLS layer's account; nothing
  // of what arrived counts as an answer.
  void failsOnRecordsDamagedAfterTheHandshake() {
    TlsTestServer server(pinned_, selfSigned_);
    // In TLS 1.3 the server's handshake messages all belong to its first flight, so whatever
    // follows the client's second write comes after the handshake. In TLS 1.2 the server's
    // Finished would still be due then, and the relay would damage the handshake instead.
    server.setProtocol(QSsl::TlsV1_3);
    TamperingRelay relay(server.port());
    const QString text = errorText<TlsHandshakeException>(createPinnedHttpClient(pinned_.pin).send(get(relay.port())));
    QVERIFY2(text.startsWith(QLatin1String("Error while reading: error:")) && text.contains(QLatin1String("bad record mac")),
             qPrintable(text));
    QCOMPARE(server.requests().size(), 1);  // damaged on the way back only
  }

  void passesTheTlsLayersHandshakeFailureOn() {
    // Answers the ClientHello in plain text. Where a record header is due the client finds the
    // five bytes "HTTP/", whose second and third, TT, stand in the version field; hence the error
    // about a wrong version number.
    RawTcpServer plain("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
    const QString text = errorText<TlsHandshakeException>(
        createPinnedHttpClient(pinned_.pin).send(get(plain.port())));
    QVERIFY2(text.contains(QLatin1String("wrong version number")), qPrintable(text));
  }

  void ignoresTheEnvironmentsProxy() {
    const std::optional<LoopbackAlias> alias = loopbackAlias();
    if (!alias) QSKIP("no host name other than localhost resolves only to loopback here");
    // Stands in for the proxy and only has to count connections; one that reached it would never
    // get an answer.
    RawTcpServer proxy;
    const QByteArray proxyUrl = "http://127.0.0.1:" + QByteArray::number(proxy.port());
    const QByteArrayList variables{"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy"};
    for (const QByteArray& name : variables) qputenv(name.constData(), proxyUrl);
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    // The variables and the factory setting hold for the whole process. The guard also runs when a
    // failed check returns early, so later slots do not inherit the proxy.
    const auto restore = qScopeGuard([&] {
      for (const QByteArray& name : variables) qunsetenv(name.constData());
      QNetworkProxyFactory::setUseSystemConfiguration(false);
    });

    TlsTestServer server(pinned_, selfSigned_, alias->address);
    const HttpRequest request = get(alias->name, server.port());
    // The environment does name a proxy for this URL, so a direct connection proves it unused.
    const QList<QNetworkProxy> chosen = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(request.url));
    QVERIFY(!chosen.isEmpty());
    QCOMPARE(chosen.first().port(), proxy.port());

    QCOMPARE(await(createPinnedHttpClient(pinned_.pin).send(request)).statusCode, 200);
    QCOMPARE(proxy.connections(), 0);
    QCOMPARE(server.connections(), 1);
  }

  // A row with an empty error expects the given status and body. In the others, error is a piece
  // of the exception's text, and the 0 and the empty body are not looked at.
  void answers_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    QTest::newRow("Content-Length") << TlsTestServer::response(201, "Created", "{}") << 201 << QByteArray("{}") << QString();
    QTest::newRow("chunked")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n")
        << 200 << QByteArray("Wikipedia") << QString();
    // Neither a length nor chunks mark the end here, so the body runs until the server closes.
    QTest::newRow("close-delimited") << QByteArray("HTTP/1.1 200 OK\r\n\r\nuntil the end") << 200
                                     << QByteArray("until the end") << QString();
    QTest::newRow("302 not followed")
        << TlsTestServer::response(302, "Found", "", "Location: https://127.0.0.1:1/elsewhere\r\n") << 302
        << QByteArray() << QString();
    // Only 5 of the 50 announced bytes arrive before the close.
    QTest::newRow("truncated body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nshort") << 0
                                    << QByteArray() << QStringLiteral("partial message");
    // The first chunk is whole, but the closing chunk of size 0 is missing, so the four bytes must
    // not pass for a full body.
    QTest::newRow("truncated chunks")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n") << 0 << QByteArray()
        << QStringLiteral("partial message");
    QTest::newRow("bad chunk")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nWiki\r\n0\r\n\r\n") << 0
        << QByteArray() << QStringLiteral("bad chunk");
    QTest::newRow("malformed head") << QByteArray("HTTP/1.1 two hundred\r\n\r\n") << 0 << QByteArray()
                                    << QStringLiteral("bad status");
    QTest::newRow("not HTTP") << QByteArray("hello\r\n\r\n") << 0 << QByteArray() << QStringLiteral("bad version");
    QTest::newRow("nothing") << QByteArray() << 0 << QByteArray() << QStringLiteral("closed before a response");
    QTest::newRow("interim answers skipped")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n") +
               TlsTestServer::response(200, "OK", "{}")
        << 200 << QByteArray("{}") << QString();
    // A 1xx status too, but not one to skip: the 200 that follows must not be taken for the
    // answer.
    QTest::newRow("101 refused")
        << QByteArray("HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\n\r\n") + TlsTestServer::response(200, "OK", "{}")
        << 0 << QByteArray() << QStringLiteral("101 Switching Protocols");
    // The limit holds for every framing, and an announced length is refused before anything
    // is reserved for it.
    const QByteArray big(9'000'000, 'x');
    // The server sends no body at all, so this error in place of "partial message" shows that the
    // announced length alone was refused.
    QTest::newRow("announced length over the limit")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9000000\r\n\r\n") << 0 << QByteArray()
        << QStringLiteral("body limit exceeded");
    QTest::newRow("Content-Length body over the limit")
        << TlsTestServer::response(200, "OK", big) << 0 << QByteArray() << QStringLiteral("body limit exceeded");
    QTest::newRow("huge Content-Length")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100000000000000\r\n\r\n{}") << 0 << QByteArray()
        << QStringLiteral("body limit exceeded");
    // Chunk sizes are hexadecimal, hence base 16: 9000000 is written as 895440.
    QTest::newRow("chunked body over the limit")
        << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray::number(big.size(), 16) +
               "\r\n" + big + "\r\n0\r\n\r\n"
        << 0 << QByteArray() << QStringLiteral("body limit exceeded");
    // Nothing announces a size here, so the limit can only be noticed while the bytes are being
    // read.
    QTest::newRow("close-delimited body over the limit")
        << "HTTP/1.1 200 OK\r\n\r\n" + big << 0 << QByteArray() << QStringLiteral("body limit exceeded");
    // The limit is inclusive: a body of exactly kBodyLimit bytes is still delivered.
    QTest::newRow("body at the limit")
        << TlsTestServer::response(200, "OK", QByteArray(HttpResponseReader::kBodyLimit, 'y')) << 200
        << QByteArray(HttpResponseReader::kBodyLimit, 'y') << QString();
  }
  void answers() {
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    TlsTestServer server(pinned_, selfSigned_);
    // Captures answer by reference, which holds because answer is declared before server and so is
    // destroyed after it.
    server.setResponder([&](const QByteArray&) { return answer; });
    const PinnedHttpClient client = createPinnedHttpClient(pinned_.pin);
    if (error.isEmpty()) {
      const HttpResponse response = await(client.send(get(server.port())));
      QCOMPARE(response.statusCode, status);
      QCOMPARE(response.body, body);
      if (status == 302) QCOMPARE(response.header("location"), QByteArray("https://127.0.0.1:1/elsewhere"));
    } else {
      const QString text = errorText<NetworkException>(client.send(get(server.port())));
      QVERIFY2(text.contains(error), qPrintable(text));
    }
    // One connection in every row: a failed answer is not asked for again, and a redirect to the
    // same server or a retry would show up here.
    QCOMPARE(server.connections(), 1);
  }

  // An answer whose framing tells where it ends is complete there, with a server that leaves
  // the connection open: the exchange never waits for its close, and closes it itself.
  void endsAtTheAnswersEndWithoutWaitingForTheClose_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("Content-Length") << TlsTestServer::response(200, "OK", "{\"id\":1}") << 200
                                    << QByteArray("{\"id\":1}");
    QTest::newRow("chunked")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n")
        << 200 << QByteArray("Wikipedia");
    // HTTP gives a 204 no body, so the answer ends at the blank line although no header states a
    // length.
    QTest::newRow("204, no body") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << 204 << QByteArray();
  }
  void endsAtTheAnswersEndWithoutWaitingForTheClose() {
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    TlsTestServer server(pinned_, selfSigned_);
    // Keeps the server from closing, so the close awaited at the end of the slot has to come from
    // the client.
    server.setKeepAlive(true);
    server.setResponder([&](const QByteArray&) { return answer; });
    // Waiting for the server's close would end in the response time-out instead of the answer.
    const HttpResponse response = await(createPinnedHttpClient(pinned_.pin).send(get(server.port())));
    QCOMPARE(response.statusCode, status);
    QCOMPARE(response.body, body);
    QVERIFY(server.waitForClosed(1));
  }

  // Whatever the record sizes, down to one byte per TLS record, the answer reads the same.
  void readsAnAnswerSentOneBytePerRecord_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("Content-Length") << TlsTestServer::response(200, "OK", "{\"id\":1}") << QByteArray("{\"id\":1}");
    // The ";x=y" after the second size is a chunk extension; the size is still 5, and the
    // extension must not end up in the body.
    QTest::newRow("chunked")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n5;x=y\r\npedia\r\n0\r\n\r\n")
        << QByteArray("Wikipedia");
    QTest::newRow("chunked, empty") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
                                    << QByteArray();
    // Several zeros also mean size 0. The X-Sum line after them is a trailer and no part of the
    // body.
    QTest::newRow("chunked, with a trailer")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n000\r\nX-Sum: 1\r\n\r\n")
        << QByteArray("abc");
    QTest::newRow("close-delimited") << QByteArray("HTTP/1.1 200 OK\r\n\r\nuntil the end") << QByteArray("until the end");
    QTest::newRow("interim, then chunked")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n")
        << QByteArray("ok");
  }
  void readsAnAnswerSentOneBytePerRecord() {
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, body);
    TlsTestServer server(pinned_, selfSigned_);
    server.setResponder([&](const QByteArray&) { return answer; });
    // No pause between the bytes: this run is about how the answer is split, not about time.
    server.setTrickle(std::chrono::milliseconds(0));
    const HttpResponse response = await(createPinnedHttpClient(pinned_.pin).send(get(server.port())));
    QCOMPARE(response.statusCode, 200);
    QCOMPARE(response.body, body);
  }

  // A server that sends its head, then a byte now and then, never goes silent for long: the
  // exchange's own deadline ends it.
  void boundsTheWholeExchange() {
    TlsTestServer server(pinned_, selfSigned_);
    const QByteArray answer = TlsTestServer::response(200, "OK", QByteArray(100, 'x'));
    server.setResponder([&](const QByteArray&) { return answer; });
    // indexOf() finds where the blank line's four bytes \r\n\r\n begin, and adding 4 steps past
    // them: the head goes out in one piece and the trickle starts with the body. Its 100 bytes at
    // 100 ms each would take about 10 seconds.
    server.setTrickle(std::chrono::milliseconds(100), answer.indexOf("\r\n\r\n") + 4);
    PinnedHttpClient client = createPinnedHttpClient(pinned_.pin);
    QCOMPARE(client.exchangeDeadline(), std::chrono::milliseconds(60000));
    // The gaps of 100 ms stay well below this 400 ms limit on silence, which leaves the 800 ms
    // deadline to end the exchange. The lower bound of 790 ms below tells the two apart.
    client.setResponseTimeout(std::chrono::milliseconds(400));
    client.setExchangeDeadline(std::chrono::milliseconds(800));
    QElapsedTimer clock;
    clock.start();
    const QString text = errorText<NetworkException>(client.send(get(server.port())));
    QVERIFY2(text.contains(QLatin1String("timed out")), qPrintable(text));
    QVERIFY(clock.elapsed() >= 790);
    QVERIFY(clock.elapsed() < 9000);  // well before the trickle would have ended
  }

  void opensANewConnectionPerExchange() {
    TlsTestServer server(pinned_, selfSigned_);
    const PinnedHttpClient client = createPinnedHttpClient(pinned_.pin);
    // One client object serves all three requests, so the three connections counted below come
    // from the exchanges and not from separate clients.
    for (int i = 0; i < 3; ++i) QCOMPARE(await(client.send(get(server.port()))).statusCode, 200);
    QCOMPARE(server.connections(), 3);
    QCOMPARE(server.handshakes(), 3);
    QVERIFY(server.waitForClosed(3));
  }

  // Exchanges share the TLS context of an earlier pinned handshake, never its session: each
  // later handshake is a full one, offers nothing to resume and is pinned anew.
  void laterExchangesHandshakeInFullAndArePinnedAgain_data() {
    QTest::addColumn<QSsl::SslProtocol>("protocol");
    QTest::newRow("after TLS 1.2") << QSsl::TlsV1_2;
    QTest::newRow("after TLS 1.3") << QSsl::TlsV1_3;
  }
  void laterExchangesHandshakeInFullAndArePinnedAgain() {
    QFETCH(QSsl::SslProtocol, protocol);
    TlsTestServer pinned(pinned_, selfSigned_);
    pinned.setProtocol(protocol);
    // A completed exchange comes first, so that there is an earlier session the next ClientHello
    // could have offered.
    QCOMPARE(await(createPinnedHttpClient(pinned_.pin).send(get(pinned.port()))).statusCode, 200);

    RawTcpServer silent;
    PinnedHttpClient client = createPinnedHttpClient(pinned_.pin);
    client.setConnectTimeout(std::chrono::milliseconds(300));
    errorText<NetworkException>(client.send(get(silent.port())));
    const QMap<int, QByteArray> extensions = testing::extensionsOfClientHello(silent.firstBytes());
    QVERIFY(extensions.contains(0x10));        // the ClientHello was read: it offers ALPN
    QVERIFY(!extensions.contains(41));         // no pre_shared_key (TLS 1.3 resumption)
    QVERIFY(extensions.value(35).isEmpty());   // no session ticket (TLS 1.2 resumption)

    // The same pin has just been matched by another server. This one holds a different key and
    // must be refused all the same, before any application data reaches it.
    TlsTestServer other(other_, factory_.selfSigned(other_));
    QCOMPARE(errorText<TlsHandshakeException>(createPinnedHttpClient(pinned_.pin).send(get(other.port()))),
             QStringLiteral("TLS SPKI pin mismatch"));
    QVERIFY(other.waitForClosed(1));
    QCOMPARE(other.applicationBytes(), 0);
  }

  void refusesWhatIsNotDirectHttps() {
    TlsTestServer server(pinned_, selfSigned_);
    HttpRequest request = get(server.port());
    // The host and port still lead to a running server, so the zero connections at the end show
    // that the scheme was refused before connecting.
    request.url.setScheme(QStringLiteral("http"));
    QCOMPARE(errorText<TlsHandshakeException>(createPinnedHttpClient(pinned_.pin).send(request)),
             QStringLiteral("Pinned TLS requires direct HTTPS"));
    // An https URL without a host: the scheme is right, but there is nothing to connect to.
    request.url = QUrl(QStringLiteral("https:///path"));
    QCOMPARE(errorText<TlsHandshakeException>(createPinnedHttpClient(pinned_.pin).send(request)),
             QStringLiteral("Pinned TLS requires direct HTTPS"));
    QCOMPARE(server.connections(), 0);
  }

  void refusesHeaderBytesThatWouldEndTheLine() {
    TlsTestServer server(pinned_, selfSigned_);
    HttpRequest request = get(server.port());
    // Written out as it stands, the CR LF would end the authorization line and make x-injected a
    // header of its own.
    request.headers.append({QByteArray("authorization"), QByteArray("Bearer x\r\nx-injected: 1")});
    QCOMPARE(errorText<FormatException>(createPinnedHttpClient(pinned_.pin).send(request)),
             QStringLiteral("Invalid HTTP header field value"));
    QCOMPARE(server.connections(), 0);
  }

  void reportsARefusedConnection() {
    quint16 port = 0;
    {
      // Listening on port 0 yields a free port, and leaving the block destroys the server. The
      // port is then known to have no listener, so the connection is refused.
      QTcpServer closed;
      QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
      port = closed.serverPort();
    }
    const QString text = errorText<NetworkException>(createPinnedHttpClient(pinned_.pin).send(get(port)));
    QVERIFY2(text.contains(QLatin1String("Connection refused")), qPrintable(text));
  }

 private:
  // Set up in initTestCase() and only read or copied by the slots: pinned_ is the key whose pin
  // most clients are given, and other_ serves as a key that does not match it.
  CertificateFactory factory_;
  TestKey pinned_;
  TestKey other_;
  TestCertificate selfSigned_;
};

}  // namespace tarnel

// Runs the slots under a QCoreApplication, whose event loop the sockets and timers need, without a
// display.
QTEST_GUILESS_MAIN(tarnel::HttpsTransportTest)
#include "https_transport_test.moc"
