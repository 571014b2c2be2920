#include "net/https_transport.h"

#include <QCoroSignal>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>
#include <exception>
#include <memory>
#include <type_traits>

#include "core/errors.h"
#include "net/tls_pin.h"
#include "net/tls_session.h"

namespace tarnel {

bool isHttpFieldValue(QByteArrayView value) {
  for (char c : value) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && u != '\t') || u == 0x7F) return false;
  }
  return true;
}

namespace {

// RFC 9110 token characters, for the method and header names.
bool isToken(QByteArrayView text) {
  static constexpr QByteArrayView kSpecials = "!#$%&'*+-.^_`|~";
  if (text.isEmpty()) return false;
  for (char c : text) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    kSpecials.contains(c);
    if (!ok) return false;
  }
  return true;
}

void checkWritable(const HttpRequest& request) {
  if (!isToken(request.method)) throw FormatException(QStringLiteral("Invalid HTTP method"));
  for (const auto& [name, value] : request.headers) {
    if (!isToken(name)) throw FormatException(QStringLiteral("Invalid HTTP header field name"));
    if (!isHttpFieldValue(value)) {
      throw FormatException(QStringLiteral("Invalid HTTP header field value"));
    }
  }
}

bool methodHasContent(QByteArrayView method) {
  return method == "POST" || method == "PUT" || method == "PATCH";
}

QByteArray serialize(const HttpRequest& request) {
  QUrl origin = request.url;
  origin.setUserInfo({});
  QByteArray target = request.url.path(QUrl::FullyEncoded).toUtf8();
  if (target.isEmpty()) target = "/";
  if (request.url.hasQuery()) target += '?' + request.url.query(QUrl::FullyEncoded).toUtf8();

  QByteArray out;
  out += request.method + ' ' + target + " HTTP/1.1\r\n";
  out += "Host: " + origin.authority(QUrl::FullyEncoded).toUtf8() + "\r\n";
  for (const auto& [name, value] : request.headers) out += name + ": " + value + "\r\n";
  const QByteArray body = request.body.value_or(QByteArray());
  if (request.body || methodHasContent(request.method)) {
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  }
  out += "\r\n";
  out += body;
  return out;
}

// The life of one connection: connect, handshake, pin check, request, answer. Emits finished()
// once, with either response() or error() set; the socket is closed by then.
class Exchange : public QObject {
  Q_OBJECT

 public:
  struct Limits {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds silence;
    std::chrono::milliseconds deadline;
  };

  Exchange(HttpRequest request, QStringList pins, Limits limits)
      : request_(std::move(request)), pins_(std::move(pins)), reader_(request_.url.host()) {
    for (QTimer* timer : {&connectTimer_, &silenceTimer_, &deadlineTimer_}) {
      timer->setTimerType(Qt::PreciseTimer);
      timer->setSingleShot(true);
    }
    connectTimer_.setInterval(limits.connect);
    silenceTimer_.setInterval(limits.silence);
    deadlineTimer_.setInterval(limits.deadline);
  }

  ~Exchange() override {
    socket_.disconnect(this);
    socket_.abort();
  }

  bool done() const { return done_; }
  std::exception_ptr error() const { return error_; }
  HttpResponse takeResponse() { return reader_.take(); }

  void start() {
    tls_ = TlsSession::create(host());
    if (!tls_) {
      fail(std::make_exception_ptr(TlsHandshakeException(QStringLiteral("TLS initialization failed"))));
      return;
    }
    socket_.setProxy(QNetworkProxy::NoProxy);

    connect(&connectTimer_, &QTimer::timeout, this, [this] { timedOut("Connection"); });
    // A peer that stops sending must not hold the exchange (and whoever waits for it) forever,
    // nor one that keeps sending a byte now and then.
    connect(&silenceTimer_, &QTimer::timeout, this, [this] { timedOut("Response"); });
    connect(&deadlineTimer_, &QTimer::timeout, this, [this] { timedOut("Exchange"); });
    connect(&socket_, &QTcpSocket::connected, this, [this] { guarded(&Exchange::onConnected); });
    connect(&socket_, &QTcpSocket::readyRead, this, [this] { guarded(&Exchange::onReadyRead); });
    connect(&socket_, &QTcpSocket::disconnected, this, [this] { guarded(&Exchange::onClosed); });
    connect(&socket_, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError error) { guarded([&] { onError(error); }); });

    connectTimer_.start();
    deadlineTimer_.start();
    socket_.connectToHost(host(), port());
  }

 signals:
  void finished();

 private:
  QString host() const { return request_.url.host(); }
  quint16 port() const { return static_cast<quint16>(request_.url.port(443)); }

  // Runs one step of the exchange inside a slot: whatever it throws (a malformed answer, or an
  // allocation that failed) fails this exchange and never reaches the event loop.
  template <typename Step>
  void guarded(Step step) noexcept {
    try {
      if constexpr (std::is_member_function_pointer_v<Step>) {
        (this->*step)();
      } else {
        step();
      }
    } catch (const Error&) {
      fail(std::current_exception());
    } catch (const std::exception& error) {
      fail(std::make_exception_ptr(NetworkException(
          QStringLiteral("Exchange with %1 failed: %2").arg(host(), QString::fromUtf8(error.what())))));
    } catch (...) {
      fail(std::make_exception_ptr(
          NetworkException(QStringLiteral("Exchange with %1 failed").arg(host()))));
    }
  }

  void timedOut(const char* what) {
    fail(std::make_exception_ptr(NetworkException(QStringLiteral("%1 timed out, host: %2, port: %3")
                                                      .arg(QLatin1String(what), host(), QString::number(port())))));
  }

  void onConnected() {
    if (done_) return;
    // The request follows the handshake's last flight at once, without waiting for its
    // acknowledgement (one round trip on a real network).
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    advance();  // the client's first flight
  }

  void onReadyRead() {
    if (done_) return;
    // A read of exactly what is buffered hands over the socket's own block when it holds one,
    // where readAll() would copy it.
    tls_->receive(socket_.read(socket_.bytesAvailable()));
    advance();
  }

  // Takes the session as far as what has arrived allows, and sends what it produced.
  void advance() {
    QByteArray plaintext;
    TlsSession::State state = tls_->advance(plaintext);
    if (state == TlsSession::State::Established && !verified_) {
      // Checked before anything of ours leaves: not even the handshake's last message has been
      // sent, so a peer whose key is not pinned gets nothing more from us.
      if (!onEstablished()) return;
      state = tls_->advance(plaintext);
    }
    if (state == TlsSession::State::Failed) {
      fail(std::make_exception_ptr(TlsHandshakeException(tls_->error())));
      return;
    }
    if (const QByteArray out = tls_->takeOutgoing(); !out.isEmpty()) socket_.write(out);
    if (!plaintext.isEmpty()) {
      silenceTimer_.start();
      if (reader_.feed(plaintext)) {
        end();
        return;
      }
    }
    if (state == TlsSession::State::Closed) finishAtClose();
  }

  // The handshake is done: the pin decides whether the request goes out.
  bool onEstablished() {
    connectTimer_.stop();
    if (!detail::matchesAny(tls_->peerCertificate(), pins_)) {
      fail(std::make_exception_ptr(TlsHandshakeException(QStringLiteral("TLS SPKI pin mismatch"))));
      return false;
    }
    verified_ = true;
    if (!tls_->write(serialize(request_))) {
      fail(std::make_exception_ptr(TlsHandshakeException(tls_->error())));
      return false;
    }
    silenceTimer_.start();
    return true;
  }

  void onError(QAbstractSocket::SocketError error) {
    if (done_) return;
    if (verified_ && error == QAbstractSocket::RemoteHostClosedError) {
      onClosed();
      return;
    }
    fail(std::make_exception_ptr(NetworkException(socket_.errorString())));
  }

  // The peer closed the connection: what it sent last is read first.
  void onClosed() {
    if (done_) return;
    if (socket_.bytesAvailable() > 0) onReadyRead();
    if (done_) return;
    if (!verified_) {
      fail(std::make_exception_ptr(NetworkException(QStringLiteral("Connection closed before the TLS handshake completed"))));
      return;
    }
    finishAtClose();
  }

  // Whatever the peer sent must form a complete answer.
  void finishAtClose() {
    reader_.finish();
    end();
  }

  void fail(std::exception_ptr error) {
    if (done_) return;
    error_ = std::move(error);
    end();
  }

  void end() {
    done_ = true;
    connectTimer_.stop();
    silenceTimer_.stop();
    deadlineTimer_.stop();
    socket_.abort();
    emit finished();
  }

  HttpRequest request_;
  QStringList pins_;
  QTcpSocket socket_;
  std::unique_ptr<TlsSession> tls_;
  QTimer connectTimer_;
  QTimer silenceTimer_;
  QTimer deadlineTimer_;
  HttpResponseReader reader_;
  bool verified_ = false;
  bool done_ = false;
  std::exception_ptr error_;
};

}  // namespace

PinnedHttpClient::PinnedHttpClient(QStringList pins) : pins_(std::move(pins)) {}

QCoro::Task<HttpResponse> PinnedHttpClient::send(HttpRequest request) const {
  if (request.url.scheme().toLower() != QLatin1String("https") || request.url.host().isEmpty()) {
    throw TlsHandshakeException(QStringLiteral("Pinned TLS requires direct HTTPS"));
  }
  checkWritable(request);
  auto exchange = std::make_unique<Exchange>(
      std::move(request), pins_, Exchange::Limits{connectTimeout_, responseTimeout_, exchangeDeadline_});
  exchange->start();
  if (!exchange->done()) co_await qCoro(exchange.get(), &Exchange::finished);
  if (exchange->error()) std::rethrow_exception(exchange->error());
  co_return exchange->takeResponse();
}

}  // namespace tarnel

#include "https_transport.moc"
