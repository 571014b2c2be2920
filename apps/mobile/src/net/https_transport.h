// One HTTP/1.1 exchange over a TLS connection that is trusted only through SPKI pins.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <optional>

namespace tarnel {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
  QByteArray method;
  QUrl url;  // https, with host; its path and query form the request target
  HttpHeaders headers;  // besides Host, Content-Length and Connection, which are ours
  std::optional<QByteArray> body;
};

struct HttpResponse {
  int statusCode = 0;
  QByteArray reason;
  HttpHeaders headers;
  QByteArray body;

  // The first header of that name (case-insensitive), or a null array.
  QByteArray header(QByteArrayView name) const;
};

// Performs exchanges on fresh connections: one TCP connection and TLS session per send(),
// closed when the exchange ends. The peer is accepted when, and only when, the SHA-256 of its
// certificate's SPKI is one of the pins; chain, expiry and host name are not looked at.
// Proxies are never used and redirects never followed (a 3xx is returned like any answer).
class PinnedHttpClient {
 public:
  static constexpr std::chrono::milliseconds kConnectTimeout{8000};
  // Longest silence of the peer once the request is out.
  static constexpr std::chrono::milliseconds kResponseTimeout{30000};
  static constexpr qsizetype kBodyLimit = 8 * 1024 * 1024;

  explicit PinnedHttpClient(QStringList pins);

  const QStringList& pins() const { return pins_; }

  // Bounds TCP connect, TLS handshake and pin check together (production value: 8 s).
  void setConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout; }
  std::chrono::milliseconds connectTimeout() const { return connectTimeout_; }
  void setResponseTimeout(std::chrono::milliseconds timeout) { responseTimeout_ = timeout; }
  std::chrono::milliseconds responseTimeout() const { return responseTimeout_; }

  // The whole answer, for any status. Fails with TlsHandshakeException ("Pinned TLS requires
  // direct HTTPS", "TLS SPKI pin mismatch", or the TLS layer's own text), NetworkException
  // (connection errors, "timed out", malformed or truncated answers) or FormatException (a
  // request that cannot be written: bad method or header bytes).
  QCoro::Task<HttpResponse> send(HttpRequest request) const;

 private:
  QStringList pins_;
  std::chrono::milliseconds connectTimeout_ = kConnectTimeout;
  std::chrono::milliseconds responseTimeout_ = kResponseTimeout;
};

}  // namespace tarnel
