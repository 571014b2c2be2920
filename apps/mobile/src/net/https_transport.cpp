#include "net/https_transport.h"

#include <QCoroSignal>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <exception>
#include <memory>

#include "core/errors.h"
#include "net/tls_pin.h"

namespace tarnel {

namespace http = boost::beast::http;

QByteArray HttpResponse::header(QByteArrayView name) const {
  for (const auto& [key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return {};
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

// A header value may not end the line early or carry control bytes.
bool isFieldValue(QByteArrayView text) {
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && u != '\t') || u == 0x7F) return false;
  }
  return true;
}

void checkWritable(const HttpRequest& request) {
  if (!isToken(request.method)) throw FormatException(QStringLiteral("Invalid HTTP method"));
  for (const auto& [name, value] : request.headers) {
    if (!isToken(name)) throw FormatException(QStringLiteral("Invalid HTTP header field name"));
    if (!isFieldValue(value)) {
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
  out += "Connection: close\r\n\r\n";
  out += body;
  return out;
}

QString describe(const boost::system::error_code& ec) {
  return QString::fromStdString(ec.message());
}

// The life of one connection: connect, handshake, pin check, request, answer. Emits finished()
// once, with either response() or error() set; the socket is closed by then.
class Exchange : public QObject {
  Q_OBJECT

 public:
  Exchange(HttpRequest request, QStringList pins, std::chrono::milliseconds connectTimeout,
           std::chrono::milliseconds responseTimeout)
      : request_(std::move(request)), pins_(std::move(pins)) {
    parser_.eager(true);
    parser_.body_limit(PinnedHttpClient::kBodyLimit);
    connectTimer_.setTimerType(Qt::PreciseTimer);
    connectTimer_.setSingleShot(true);
    connectTimer_.setInterval(connectTimeout);
    responseTimer_.setSingleShot(true);
    responseTimer_.setInterval(responseTimeout);
  }

  ~Exchange() override {
    socket_.disconnect(this);
    socket_.abort();
  }

  bool done() const { return done_; }
  std::exception_ptr error() const { return error_; }
  HttpResponse takeResponse() { return std::move(response_); }

  void start() {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);  // trust comes from the pin alone
    tls.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
    socket_.setSslConfiguration(tls);
    socket_.setProxy(QNetworkProxy::NoProxy);

    connect(&connectTimer_, &QTimer::timeout, this, [this] {
      fail(std::make_exception_ptr(NetworkException(
          QStringLiteral("Connection timed out, host: %1, port: %2").arg(host(), QString::number(port())))));
    });
    // A peer that stops sending must not hold the exchange (and whoever waits for it) forever.
    connect(&responseTimer_, &QTimer::timeout, this, [this] {
      fail(std::make_exception_ptr(NetworkException(
          QStringLiteral("Response timed out, host: %1, port: %2").arg(host(), QString::number(port())))));
    });
    // Direct connection: the check runs inside the handshake's completion, before the socket
    // can carry anything of ours.
    connect(&socket_, &QSslSocket::encrypted, this, &Exchange::onEncrypted, Qt::DirectConnection);
    connect(&socket_, &QSslSocket::readyRead, this, &Exchange::onReadyRead);
    connect(&socket_, &QSslSocket::disconnected, this, &Exchange::onClosed);
    connect(&socket_, &QSslSocket::errorOccurred, this, &Exchange::onError);

    connectTimer_.start();
    socket_.connectToHostEncrypted(host(), port());
  }

 signals:
  void finished();

 private:
  QString host() const { return request_.url.host(); }
  quint16 port() const { return static_cast<quint16>(request_.url.port(443)); }

  void onEncrypted() {
    if (done_) return;
    connectTimer_.stop();
    const QSslCertificate certificate = socket_.peerCertificate();
    if (certificate.isNull() || !detail::matchesAny(certificate.toDer(), pins_)) {
      fail(std::make_exception_ptr(TlsHandshakeException(QStringLiteral("TLS SPKI pin mismatch"))));
      return;
    }
    verified_ = true;
    socket_.write(serialize(request_));
    responseTimer_.start();
  }

  void onReadyRead() {
    if (done_ || !verified_) return;
    received_ += socket_.readAll();
    responseTimer_.start();
    feed();
  }

  void onError(QAbstractSocket::SocketError error) {
    if (done_) return;
    if (verified_ && error == QAbstractSocket::RemoteHostClosedError) {
      onClosed();
      return;
    }
    const QString text = socket_.errorString();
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
    received_ += socket_.readAll();
    if (!feed()) return;
    if (!parser_.got_some()) {
      failParse(QStringLiteral("connection closed before a response"));
      return;
    }
    boost::system::error_code ec;
    parser_.put_eof(ec);
    if (ec || !parser_.is_done()) {
      failParse(ec ? describe(ec) : QStringLiteral("partial message"));
      return;
    }
    succeed();
  }

  // Hands the received bytes to the parser. False once the exchange has ended.
  bool feed() {
    while (!received_.isEmpty() && !parser_.is_done()) {
      boost::system::error_code ec;
      const std::size_t used =
          parser_.put(boost::asio::buffer(received_.constData(), static_cast<std::size_t>(received_.size())), ec);
      received_.remove(0, static_cast<qsizetype>(used));
      if (ec == http::error::need_more) break;
      if (ec) {
        failParse(describe(ec));
        return false;
      }
      if (used == 0) break;
    }
    if (parser_.is_done()) {
      succeed();
      return false;
    }
    return true;
  }

  void succeed() {
    const auto& message = parser_.get();
    response_.statusCode = static_cast<int>(message.result_int());
    response_.reason = QByteArray(message.reason().data(), static_cast<qsizetype>(message.reason().size()));
    for (const auto& field : message) {
      response_.headers.append({QByteArray(field.name_string().data(), static_cast<qsizetype>(field.name_string().size())),
                                QByteArray(field.value().data(), static_cast<qsizetype>(field.value().size()))});
    }
    response_.body = QByteArray(message.body().data(), static_cast<qsizetype>(message.body().size()));
    end();
  }

  void failParse(const QString& reason) {
    fail(std::make_exception_ptr(
        NetworkException(QStringLiteral("Invalid HTTP response from %1: %2").arg(host(), reason))));
  }

  void fail(std::exception_ptr error) {
    if (done_) return;
    error_ = std::move(error);
    end();
  }

  void end() {
    done_ = true;
    connectTimer_.stop();
    responseTimer_.stop();
    socket_.abort();
    emit finished();
  }

  HttpRequest request_;
  QStringList pins_;
  QSslSocket socket_;
  QTimer connectTimer_;
  QTimer responseTimer_;
  http::response_parser<http::string_body> parser_;
  QByteArray received_;
  bool verified_ = false;
  bool done_ = false;
  HttpResponse response_;
  std::exception_ptr error_;
};

}  // namespace

PinnedHttpClient::PinnedHttpClient(QStringList pins) : pins_(std::move(pins)) {}

QCoro::Task<HttpResponse> PinnedHttpClient::send(HttpRequest request) const {
  if (request.url.scheme().toLower() != QLatin1String("https") || request.url.host().isEmpty()) {
    throw TlsHandshakeException(QStringLiteral("Pinned TLS requires direct HTTPS"));
  }
  checkWritable(request);
  auto exchange = std::make_unique<Exchange>(std::move(request), pins_, connectTimeout_,
                                             responseTimeout_);
  exchange->start();
  if (!exchange->done()) co_await qCoro(exchange.get(), &Exchange::finished);
  if (exchange->error()) std::rethrow_exception(exchange->error());
  co_return exchange->takeResponse();
}

}  // namespace tarnel

#include "https_transport.moc"
