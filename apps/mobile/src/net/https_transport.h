// One HTTP/1.1 exchange over a TLS connection that is trusted only through SPKI pins.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <optional>

#include "net/http_response_reader.h"

namespace tarnel {

struct HttpRequest {
  QByteArray method;
  QUrl url;  // https, with host; its path and query form the request target
  HttpHeaders headers;  // besides Host, Content-Length and Connection, which are ours
  std::optional<QByteArray> body;
};

// Whether the bytes may stand as a header field's value: no control bytes but tab, which
// could end the line early or be refused by the peer.
bool isHttpFieldValue(QByteArrayView value);

// Performs exchanges over pinned connections. A new connection is accepted when, and only
// when, the SHA-256 of its certificate's SPKI is one of the pins; chain, expiry and host name
// are not looked at. When the answer leaves it open, the connection is kept for a later GET to
// the same host and port under the same pins (IdleConnections), for at most the idle limit;
// a GET whose kept connection ends before any byte of the answer is sent once more on a new
// one. Every other request opens its own connection. Each new connection makes a full
// handshake: no TLS session is cached or offered again. Proxies are never used and redirects
// never followed (a 3xx is returned like any answer).
class PinnedHttpClient {
 public:
  static constexpr std::chrono::milliseconds kConnectTimeout{8000};
  // Longest silence of the peer once the request is out.
  static constexpr std::chrono::milliseconds kResponseTimeout{30000};
  // Longest whole exchange, from the start of the connection to the answer's last byte: a peer
  // that trickles its answer must not hold it forever.
  static constexpr std::chrono::milliseconds kExchangeDeadline{60000};
  // Longest wait of a kept connection for its next exchange: past the device list's 30 s
  // reload, so that each reload finds the last one's connection.
  static constexpr std::chrono::milliseconds kIdleLimit{60000};

  explicit PinnedHttpClient(QStringList pins);

  const QStringList& pins() const { return pins_; }

  // Bounds TCP connect, TLS handshake and pin check together (production value: 8 s).
  void setConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout; }
  std::chrono::milliseconds connectTimeout() const { return connectTimeout_; }
  void setResponseTimeout(std::chrono::milliseconds timeout) { responseTimeout_ = timeout; }
  std::chrono::milliseconds responseTimeout() const { return responseTimeout_; }
  void setExchangeDeadline(std::chrono::milliseconds deadline) { exchangeDeadline_ = deadline; }
  std::chrono::milliseconds exchangeDeadline() const { return exchangeDeadline_; }
  void setIdleLimit(std::chrono::milliseconds limit) { idleLimit_ = limit; }
  std::chrono::milliseconds idleLimit() const { return idleLimit_; }

  // The whole answer, for any status. Fails with TlsHandshakeException ("Pinned TLS requires
  // direct HTTPS", "TLS SPKI pin mismatch", or the TLS layer's own text), NetworkException
  // (connection errors, "timed out", malformed, truncated or oversized answers, or any other
  // fault while the exchange runs) or FormatException (a request that cannot be written: bad
  // method or header bytes).
  QCoro::Task<HttpResponse> send(HttpRequest request) const;

 private:
  QStringList pins_;
  std::chrono::milliseconds connectTimeout_ = kConnectTimeout;
  std::chrono::milliseconds responseTimeout_ = kResponseTimeout;
  std::chrono::milliseconds exchangeDeadline_ = kExchangeDeadline;
  std::chrono::milliseconds idleLimit_ = kIdleLimit;
};

}  // namespace tarnel
