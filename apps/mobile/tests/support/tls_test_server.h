// HTTPS and plain TCP servers on 127.0.0.1 for the transport and client tests. They run on the
// test's own event loop and count what they see.
#pragma once

#include <QByteArrayList>
#include <QList>
#include <QMap>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <chrono>
#include <functional>
#include <optional>

#include "support/test_certificates.h"

namespace tarnel::testing {

// A TLS server that reads HTTP requests (head, then a Content-Length body), writes what the
// responder returns and closes the connection, or with keep-alive waits for the next request.
class TlsTestServer : public QTcpServer {
  Q_OBJECT

 public:
  using Responder = std::function<QByteArray(const QByteArray& request)>;

  TlsTestServer(const TestKey& key, const TestCertificate& certificate,
                const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));

  void setResponder(Responder responder) { responder_ = std::move(responder); }
  // Leaves each connection open after an answer, for the next request on it.
  void setKeepAlive(bool keepAlive) { keepAlive_ = keepAlive; }
  // Closes the connection of each of the next `count` requests once it is read, unanswered.
  void closeUnanswered(int count) { unanswered_ = count; }
  // Closes every open connection now, as a server ending idle connections does.
  void closeConnections();
  // The key and certificate that later connections present.
  void setIdentity(const TestKey& key, const TestCertificate& certificate);
  // Reads requests but never answers nor closes: a peer that went quiet.
  void setSilent(bool silent) { silent_ = silent; }
  // Sends the answer's first `firstPiece` bytes at once, then the rest one byte per TLS record,
  // `interval` apart, and closes after the last.
  void setTrickle(std::chrono::milliseconds interval, qsizetype firstPiece = 0) {
    trickle_ = Trickle{interval, firstPiece};
  }
  // Limits the TLS versions it accepts (default: Qt's).
  void setProtocol(QSsl::SslProtocol protocol) { configuration_.setProtocol(protocol); }
  quint16 port() const { return serverPort(); }

  int connections() const { return connections_; }
  int handshakes() const { return handshakes_; }
  qint64 applicationBytes() const { return applicationBytes_; }  // decrypted bytes received
  const QByteArrayList& requests() const { return requests_; }
  // The application protocol agreed on each connection (empty when none was).
  const QByteArrayList& negotiatedProtocols() const { return negotiated_; }

  // Waits (running the event loop) until `count` connections have been closed by the peer or us.
  bool waitForClosed(int count, int timeoutMs = 5000);

  // A response with the given status line, headers and body, with a Content-Length.
  static QByteArray response(int status, const QByteArray& reason, const QByteArray& body,
                             const QByteArray& extraHeaders = {});

 protected:
  void incomingConnection(qintptr descriptor) override;

 private:
  void onReadyRead(QSslSocket* socket);
  void trickle(QSslSocket* socket, QByteArray answer);

  struct Trickle {
    std::chrono::milliseconds interval;
    qsizetype firstPiece;
  };

  QSslConfiguration configuration_;
  Responder responder_;
  bool silent_ = false;
  bool keepAlive_ = false;
  int unanswered_ = 0;
  std::optional<Trickle> trickle_;
  int connections_ = 0;
  int handshakes_ = 0;
  int closed_ = 0;
  qint64 applicationBytes_ = 0;
  QByteArrayList requests_;
  QByteArrayList negotiated_;
};

// A plain TCP server that accepts and reads, and answers only with `reply` when one is set: a
// TLS peer that never completes the handshake or speaks something else, or a proxy that must
// not be used.
class RawTcpServer : public QTcpServer {
  Q_OBJECT

 public:
  explicit RawTcpServer(QByteArray reply = {});
  quint16 port() const { return serverPort(); }
  int connections() const { return connections_; }
  // Everything received on the first connection.
  const QByteArray& firstBytes() const { return first_; }

 protected:
  void incomingConnection(qintptr descriptor) override;

 private:
  QByteArray reply_;
  int connections_ = 0;
  QByteArray first_;
};

// The protocols of the ALPN extension of a TLS ClientHello record (empty when absent).
QByteArrayList alpnOfClientHello(const QByteArray& record);

// The extensions of a TLS ClientHello record: type -> content.
QMap<int, QByteArray> extensionsOfClientHello(const QByteArray& record);

}  // namespace tarnel::testing
