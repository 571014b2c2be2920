#include "net/https_transport.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QtNetwork/private/qsslsocket_p.h>
#include <exception>
#include <memory>
#include <type_traits>

#include "core/errors.h"
#include "net/idle_connections.h"
#include "net/tls_pin.h"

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

// The TLS set-up that every exchange shares (on the UI thread, the only one that sends).
// Creating the TLS library's context (its algorithms, the cipher list) is a large share of the
// client's work in a handshake, so the context made for the first pinned handshake serves the
// later ones, as Qt's own HTTP connections share theirs. Each exchange still opens its own
// connection with a full handshake: no session is cached, kept or offered again.
class TlsSetup {
 public:
  static TlsSetup& instance() {
    static TlsSetup setup;
    return setup;
  }

  void prepare(QSslSocket& socket) const {
    socket.setSslConfiguration(configuration_);
    socket.setProxy(QNetworkProxy::NoProxy);
    if (context_) QSslSocketPrivate::checkSettingSslContext(&socket, context_);
  }

  // After a handshake whose key matched a pin. Backends without a shareable context give none.
  void keepContextOf(QSslSocket& socket) {
    if (!context_) context_ = QSslSocketPrivate::sslContext(&socket);
  }

 private:
  TlsSetup() {
    configuration_ = QSslConfiguration::defaultConfiguration();
    configuration_.setPeerVerifyMode(QSslSocket::VerifyNone);  // trust comes from the pin alone
    // No certificate authority is consulted, so none is looked up for the peer's chain.
    configuration_.setCaCertificates({});
    configuration_.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
    configuration_.setSslOption(QSsl::SslOptionDisableSessionSharing, true);
    configuration_.setSslOption(QSsl::SslOptionDisableSessionPersistence, true);
    // The context's code lives in the TLS plug-in, which is unloaded after the application
    // object but possibly before this object's static destruction.
    qAddPostRoutine([] { instance().context_.reset(); });
  }

  QSslConfiguration configuration_;
  std::shared_ptr<QSslContext> context_;
};

// The one method the client sends that may go out twice without harm. Only it is sent on a
// kept connection, which the peer may close just as the request goes out: then it is repeated
// on a new connection. Any other request opens its own.
bool safeToRepeat(QByteArrayView method) { return method == "GET"; }

// The life of one exchange: a kept connection, or connect, handshake and pin check; then
// request and answer. Emits finished() once, with either response() or error() set; by then
// the connection is closed or, when the answer leaves it open, kept for the next exchange.
class Exchange : public QObject {
  Q_OBJECT

 public:
  struct Limits {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds silence;
    std::chrono::milliseconds deadline;
    std::chrono::milliseconds idle;
  };

  Exchange(HttpRequest request, QStringList pins, Limits limits)
      : request_(std::move(request)),
        pins_(std::move(pins)),
        idleLimit_(limits.idle),
        reader_(request_.url.host()) {
    for (QTimer* timer : {&connectTimer_, &silenceTimer_, &deadlineTimer_}) {
      timer->setTimerType(Qt::PreciseTimer);
      timer->setSingleShot(true);
    }
    connectTimer_.setInterval(limits.connect);
    silenceTimer_.setInterval(limits.silence);
    deadlineTimer_.setInterval(limits.deadline);
  }

  ~Exchange() override {
    if (!socket_) return;
    socket_->disconnect(this);
    socket_->abort();
  }

  bool done() const { return done_; }
  std::exception_ptr error() const { return error_; }
  HttpResponse takeResponse() { return reader_.take(); }

  void start() {
    connect(&connectTimer_, &QTimer::timeout, this, [this] { timedOut("Connection"); });
    // A peer that stops sending must not hold the exchange (and whoever waits for it) forever,
    // nor one that keeps sending a byte now and then.
    connect(&silenceTimer_, &QTimer::timeout, this, [this] { timedOut("Response"); });
    connect(&deadlineTimer_, &QTimer::timeout, this, [this] { timedOut("Exchange"); });
    deadlineTimer_.start();

    if (safeToRepeat(request_.method)) {
      if (std::unique_ptr<QSslSocket> kept = IdleConnections::instance().take(key())) {
        // Pinned when it was made, under these very pins.
        attach(std::move(kept));
        reused_ = true;
        verified_ = true;
        sendRequest();
        return;
      }
    }
    connectAnew();
  }

 signals:
  void finished();

 private:
  QString host() const { return request_.url.host(); }
  quint16 port() const { return static_cast<quint16>(request_.url.port(443)); }
  ConnectionKey key() const { return {host(), port(), pins_}; }

  void attach(std::unique_ptr<QSslSocket> socket) {
    socket_ = std::move(socket);
    QSslSocket* s = socket_.get();
    // Direct connection: the check runs inside the handshake's completion, before the socket
    // can carry anything of ours.
    connect(s, &QSslSocket::encrypted, this, [this] { guarded(&Exchange::onEncrypted); },
            Qt::DirectConnection);
    // The request follows the handshake's last flight at once, without waiting for its
    // acknowledgement (one round trip on a real network).
    connect(s, &QSslSocket::connected, this,
            [s] { s->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
    connect(s, &QSslSocket::readyRead, this, [this] { guarded(&Exchange::onReadyRead); });
    connect(s, &QSslSocket::disconnected, this, [this] { guarded(&Exchange::onClosed); });
    connect(s, &QSslSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError error) { guarded([&] { onError(error); }); });
  }

  void connectAnew() {
    auto socket = std::make_unique<QSslSocket>();
    TlsSetup::instance().prepare(*socket);
    attach(std::move(socket));
    reused_ = false;
    verified_ = false;
    connectTimer_.start();
    socket_->connectToHostEncrypted(host(), port());
  }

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

  void onEncrypted() {
    if (done_) return;
    connectTimer_.stop();
    const QSslCertificate certificate = socket_->peerCertificate();
    if (certificate.isNull() || !detail::matchesAny(certificate.toDer(), pins_)) {
      fail(std::make_exception_ptr(TlsHandshakeException(QStringLiteral("TLS SPKI pin mismatch"))));
      return;
    }
    verified_ = true;
    TlsSetup::instance().keepContextOf(*socket_);
    sendRequest();
  }

  void sendRequest() {
    socket_->write(serialize(request_));
    silenceTimer_.start();
  }

  void onReadyRead() {
    if (done_ || !verified_) return;
    silenceTimer_.start();
    const QByteArray bytes = socket_->readAll();
    answered_ = answered_ || !bytes.isEmpty();
    if (reader_.feed(bytes)) end();
  }

  void onError(QAbstractSocket::SocketError error) {
    if (done_) return;
    if (verified_ && error == QAbstractSocket::RemoteHostClosedError) {
      onClosed();
      return;
    }
    if (peerDroppedKeptConnection()) {
      repeatOnNewConnection();
      return;
    }
    const QString text = socket_->errorString();
    switch (error) {
      case QAbstractSocket::SslHandshakeFailedError:
      case QAbstractSocket::SslInternalError:
      case QAbstractSocket::SslInvalidUserDataError:
        fail(std::make_exception_ptr(TlsHandshakeException(text)));
        break;
      default:
        fail(std::make_exception_ptr(NetworkException(text)));
    }
  }

  // The peer closed: whatever it sent must form a complete answer.
  void onClosed() {
    if (done_) return;
    if (!verified_) {
      fail(std::make_exception_ptr(NetworkException(QStringLiteral("Connection closed before the TLS handshake completed"))));
      return;
    }
    const QByteArray rest = socket_->readAll();
    answered_ = answered_ || !rest.isEmpty();
    if (peerDroppedKeptConnection()) {
      repeatOnNewConnection();
      return;
    }
    if (!reader_.feed(rest)) reader_.finish();
    end();
  }

  // A kept connection that ended before any byte of the answer came: the peer closed it while
  // it waited, perhaps just as the request went out.
  bool peerDroppedKeptConnection() const { return reused_ && !answered_; }

  // Once: the new connection is not a kept one.
  void repeatOnNewConnection() {
    silenceTimer_.stop();
    socket_->disconnect(this);
    socket_->abort();
    socket_.release()->deleteLater();  // it is emitting the signal that brought us here
    connectAnew();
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
    if (!error_ && reader_.leavesConnectionOpen() &&
        socket_->state() == QAbstractSocket::ConnectedState && socket_->bytesAvailable() == 0) {
      socket_->disconnect(this);
      IdleConnections::instance().keep(key(), std::move(socket_), idleLimit_);
    } else {
      socket_->abort();
    }
    emit finished();
  }

  HttpRequest request_;
  QStringList pins_;
  std::chrono::milliseconds idleLimit_;
  std::unique_ptr<QSslSocket> socket_;
  QTimer connectTimer_;
  QTimer silenceTimer_;
  QTimer deadlineTimer_;
  HttpResponseReader reader_;
  bool reused_ = false;
  bool verified_ = false;
  bool answered_ = false;  // a byte of the answer came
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
      std::move(request), pins_,
      Exchange::Limits{connectTimeout_, responseTimeout_, exchangeDeadline_, idleLimit_});
  exchange->start();
  if (!exchange->done()) co_await qCoro(exchange.get(), &Exchange::finished);
  if (exchange->error()) std::rethrow_exception(exchange->error());
  co_return exchange->takeResponse();
}

}  // namespace tarnel

#include "https_transport.moc"
