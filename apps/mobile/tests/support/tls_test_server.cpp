/*
 * Runs the TLS and raw TCP servers on the event loop and picks apart ClientHello records. Each
 * accepted TLS socket becomes a child of the server and takes a copy of the current configuration;
 * its incoming bytes gather until a whole request is there, and the mode flags then decide whether
 * it is ignored, dropped, trickled or answered. Counters advance as the signals arrive, so a test
 * must let the event loop run before reading them.
 */
#include "support/tls_test_server.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace tarnel::testing {

// The default configuration is assigned first, because a later assignment would wipe out the
// identity. Port 0 lets the system pick a free port, which port() then reports.
TlsTestServer::TlsTestServer(const TestKey& key, const TestCertificate& certificate,
                             const QHostAddress& address) {
  configuration_ = QSslConfiguration::defaultConfiguration();
  setIdentity(key, certificate);
  configuration_.setPeerVerifyMode(QSslSocket::VerifyNone);
  configuration_.setAllowedNextProtocols({QByteArrayLiteral("h2"), QByteArrayLiteral("http/1.1")});
  responder_ = [](const QByteArray&) { return response(200, "OK", "ok"); };
  listen(address, 0);
}

void TlsTestServer::setIdentity(const TestKey& key, const TestCertificate& certificate) {
  configuration_.setLocalCertificate(certificate.certificate());
  configuration_.setPrivateKey(key.sslKey());
}

void TlsTestServer::closeConnections() {
  // The sockets are found as children of the server; closed_ rises when each one reports its
  // disconnection, which may be later.
  for (QSslSocket* socket : findChildren<QSslSocket*>()) socket->disconnectFromHost();
}

// Each line in extraHeaders must bring its own line ending, since Content-Length follows directly.
// A body of "ok" gives Content-Length: 2.
QByteArray TlsTestServer::response(int status, const QByteArray& reason, const QByteArray& body,
                                   const QByteArray& extraHeaders) {
  return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n" + extraHeaders +
         "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

void TlsTestServer::incomingConnection(qintptr descriptor) {
  auto* socket = new QSslSocket(this);
  if (!socket->setSocketDescriptor(descriptor)) {
    delete socket;
    return;
  }
  // Counted before the handshake, so a connection whose handshake fails raises connections_ but
  // not handshakes_.
  ++connections_;
  socket->setSslConfiguration(configuration_);
  connect(socket, &QSslSocket::encrypted, this, [this, socket] {
    ++handshakes_;
    negotiated_.append(socket->sslConfiguration().nextNegotiatedProtocol());
  });
  connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
  connect(socket, &QSslSocket::disconnected, this, [this, socket] {
    ++closed_;
    // The socket is still emitting this signal, so it must not be deleted on the spot.
    socket->deleteLater();
  });
  socket->startServerEncryption();
}

// A request may arrive in several pieces, so the bytes so far are kept in a property of the
// socket, separate for each connection.
void TlsTestServer::onReadyRead(QSslSocket* socket) {
  QByteArray data = socket->readAll();
  applicationBytes_ += data.size();
  QByteArray buffered = socket->property("request").toByteArray() + data;
  socket->setProperty("request", buffered);

  const qsizetype headEnd = buffered.indexOf("\r\n\r\n");
  if (headEnd < 0) return;
  static const QRegularExpression length(QStringLiteral("(?im)^content-length:\\s*(\\d+)\\s*$"));
  const auto match = length.match(QString::fromLatin1(buffered.left(headEnd)));
  const qsizetype bodySize = match.hasMatch() ? match.captured(1).toLongLong() : 0;
  // The 4 is the blank line's \r\n\r\n: with headEnd at 40 and a Content-Length of 5, the request
  // is complete at 49 bytes.
  if (buffered.size() < headEnd + 4 + bodySize) return;

  requests_.append(buffered);
  // Empties the whole buffer, so on a kept-open connection the client must wait for the answer
  // before it sends the next request.
  socket->setProperty("request", QByteArray());
  // The request is already recorded by now, so silent and unanswered requests show in requests()
  // too.
  if (silent_) return;
  if (unanswered_ > 0) {
    --unanswered_;
    socket->disconnectFromHost();
    return;
  }
  if (trickle_) {
    trickle(socket, responder_(buffered));
    return;
  }
  socket->write(responder_(buffered));
  // Bytes still waiting to be written go out before the socket closes, so the answer is not cut
  // short.
  if (!keepAlive_) socket->disconnectFromHost();
}

void TlsTestServer::trickle(QSslSocket* socket, QByteArray answer) {
  socket->write(answer.left(trickle_->firstPiece));
  socket->flush();
  // A child of the socket, so the timer goes away with it and never fires on a deleted one.
  auto* timer = new QTimer(socket);
  timer->setTimerType(Qt::PreciseTimer);
  timer->setInterval(trickle_->interval);
  // The lambda keeps its own position. For a 10-byte answer with a first piece of 4, six ticks
  // send bytes 4 to 9 and the seventh closes.
  connect(timer, &QTimer::timeout, socket,
          [socket, timer, answer, at = trickle_->firstPiece]() mutable {
            if (socket->state() != QAbstractSocket::ConnectedState) {
              timer->stop();
              return;
            }
            if (at >= answer.size()) {
              timer->stop();
              socket->disconnectFromHost();
              return;
            }
            socket->write(answer.mid(at++, 1));
            socket->flush();  // its own record
          });
  timer->start();
}

// Counts closings since the server was made, not since this call.
bool TlsTestServer::waitForClosed(int count, int timeoutMs) {
  return QTest::qWaitFor([&] { return closed_ >= count; }, timeoutMs);
}

RawTcpServer::RawTcpServer(QByteArray reply) : reply_(std::move(reply)) {
  listen(QHostAddress::LocalHost, 0);
}

void RawTcpServer::incomingConnection(qintptr descriptor) {
  auto* socket = new QTcpSocket(this);
  socket->setSocketDescriptor(descriptor);
  // Decided on accept, so bytes of later connections never mix into first_.
  const bool first = connections_++ == 0;
  connect(socket, &QTcpSocket::readyRead, this, [this, socket, first] {
    const QByteArray data = socket->readAll();
    if (first) first_ += data;
    // Sent again for each batch of data read, not once per connection.
    if (!reply_.isEmpty()) socket->write(reply_);
  });
}

QMap<int, QByteArray> extensionsOfClientHello(const QByteArray& record) {
  // Reads past the end give 0, so a truncated record yields fewer extensions instead of an
  // out-of-range access.
  const auto u8 = [&](qsizetype i) { return i < record.size() ? static_cast<quint8>(record[i]) : 0; };
  const auto u16 = [&](qsizetype i) { return (u8(i) << 8) | u8(i + 1); };
  // record header (5), handshake header (4), client version (2), random (32)
  qsizetype at = 5 + 4 + 2 + 32;
  // Each variable field is a length followed by that many bytes: from offset 43, a 32-byte session
  // id leads to 43 + 1 + 32 = 76.
  at += 1 + u8(at);   // session id
  at += 2 + u16(at);  // cipher suites
  at += 1 + u8(at);   // compression methods
  const qsizetype extensionsEnd = at + 2 + u16(at);
  at += 2;
  QMap<int, QByteArray> extensions;
  while (at + 4 <= extensionsEnd && at + 4 <= record.size()) {
    const int size = u16(at + 2);
    extensions.insert(u16(at), record.mid(at + 4, size));
    at += 4 + size;
  }
  return extensions;
}

QByteArrayList alpnOfClientHello(const QByteArray& record) {
  const QByteArray alpn = extensionsOfClientHello(record).value(0x10);  // application_layer_protocol_negotiation
  const auto u8 = [&](qsizetype i) { return i < alpn.size() ? static_cast<quint8>(alpn[i]) : 0; };
  QByteArrayList protocols;
  // Skips the 2-byte list length, then reads length-prefixed names: 00 0C 02 "h2" 08 "http/1.1"
  // gives names at p = 2 and p = 5, and p = 14 ends the loop. An empty name still moves p by one.
  for (qsizetype p = 2; p < alpn.size(); p += 1 + u8(p)) protocols.append(alpn.mid(p + 1, u8(p)));
  return protocols;
}

}  // namespace tarnel::testing
