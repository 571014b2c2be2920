/*
 * Receives HTTPS requests, turns each into a plain ApiRequest and answers it either from a fault
 * rule or from the account API. The constructor loads the rules and the TLS material and sets the
 * handler before it listens, so the first request already meets a complete service. A request
 * passes through serve, which picks its rule and may wait, and then answer, which drops the
 * connection or logs and sends a Reply. The admin server, when asked for, edits the same fault
 * table that serve reads. Setup failures leave the constructor as exceptions.
 */
#include "service.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

namespace tarnel::service {
namespace {

QByteArray readFile(const QString &path, const char *what) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(std::string("cannot read the ") + what + " " + path.toStdString());
  return file.readAll();
}

QSslKey loadKey(const QString &path) {
  const auto pem = readFile(path, "key");
  // QSslKey must be told the algorithm and is null when the PEM does not fit it, so each kind is
  // tried in turn.
  for (const auto algorithm : {QSsl::Ec, QSsl::Rsa}) {
    QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
    if (!key.isNull())
      return key;
  }
  throw std::runtime_error("no EC or RSA private key in " + path.toStdString());
}

QSslCertificate loadCertificate(const QString &path) {
  QSslCertificate certificate(readFile(path, "certificate"), QSsl::Pem);
  if (certificate.isNull())
    throw std::runtime_error("no PEM certificate in " + path.toStdString());
  return certificate;
}

QString methodName(QHttpServerRequest::Method method) {
  using M = QHttpServerRequest::Method;
  switch (method) {
    case M::Get: return QStringLiteral("GET");
    case M::Put: return QStringLiteral("PUT");
    case M::Delete: return QStringLiteral("DELETE");
    case M::Post: return QStringLiteral("POST");
    case M::Head: return QStringLiteral("HEAD");
    case M::Options: return QStringLiteral("OPTIONS");
    case M::Patch: return QStringLiteral("PATCH");
    case M::Connect: return QStringLiteral("CONNECT");
    case M::Trace: return QStringLiteral("TRACE");
    default: return QStringLiteral("UNKNOWN");
  }
}

ApiRequest apiRequestOf(const QHttpServerRequest &request) {
  ApiRequest r;
  r.method = methodName(request.method());
  // Fully encoded, so that %2F inside a segment is not mistaken for a separator; fault rules and
  // the API both see this form.
  r.path = request.url().path(QUrl::FullyEncoded);
  r.body = request.body();
  // Header names are case-insensitive; should the header be repeated, the last value wins.
  for (const auto &[name, value] : request.headers())
    if (name.compare("authorization", Qt::CaseInsensitive) == 0)
      r.authorization = value;
  return r;
}

void send(QHttpServerResponder &responder, const Reply &reply) {
  responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
  if (!reply.contentType.isEmpty())
    responder.writeHeader("Content-Type", reply.contentType);
  for (const auto &[name, value] : reply.headers)
    responder.writeHeader(name, value);
  responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
  responder.writeBody(reply.body);
}

quint16 listenOn(QHttpServer &server, const QHostAddress &address, quint16 port,
                 const char *what) {
  // Port 0 asks the system for a free port, which is why callers keep the returned number and not
  // the requested one; a return of 0 means failure.
  const auto bound = server.listen(address, port);
  if (bound == 0)
    throw std::runtime_error(std::string("cannot listen for the ") + what + " on " +
                             address.toString().toStdString() + ":" + std::to_string(port));
  return bound;
}

}  // namespace

void logLine(const QString &line) {
  std::fputs(line.toUtf8().append('\n').constData(), stdout);
  std::fflush(stdout);
}

AccountService::AccountService(const ServiceOptions &options, QObject *parent)
    : QObject(parent), store_(options.database), api_(store_, logLine) {
  for (const auto &rule : options.faults)
    faults_.add(rule);

  https_.sslSetup(loadCertificate(options.certificate), loadKey(options.key));
  // No route is registered on this server, so the missing handler receives every request and
  // routing is left to the API.
  https_.setMissingHandler([this](const QHttpServerRequest &request,
                                  QHttpServerResponder &&responder) {
    serve(request, std::move(responder));
  });
  port_ = listenOn(https_, options.listen, options.port, "service");

  // Tests whether a port was given, not its value: an explicit 0 still starts the endpoint, on a
  // free port.
  if (options.adminPort) {
    admin_ = std::make_unique<QHttpServer>();
    admin_->setMissingHandler([this](const QHttpServerRequest &request,
                                     QHttpServerResponder &&responder) {
      serveAdmin(request, std::move(responder));
    });
    // Loopback only, whatever the service itself listens on.
    adminPort_ = listenOn(*admin_, QHostAddress(QHostAddress::LocalHost), *options.adminPort,
                          "admin endpoint");
  }
}

AccountService::~AccountService() = default;

void AccountService::serve(const QHttpServerRequest &request, QHttpServerResponder &&responder) {
  // The answer goes out in several writes (status line, headers, body): without this, the last
  // small piece of a large answer waits for the client's delayed acknowledgement (40 ms).
  responder.socket()->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  auto api = apiRequestOf(request);
  // The rule is taken once, on arrival, and travels with the request; clearing the table during a
  // delay does not change this answer.
  auto fault = faults_.take(api.method, api.path);
  if (!fault || fault->delayMs == 0) {
    answer(responder, api, fault);
    return;
  }
  QPointer<QTcpSocket> socket = responder.socket();
  // The responder can only be moved and the caller's object does not outlast this call, so shared
  // ownership keeps it alive until the timer fires.
  auto pending = std::make_shared<QHttpServerResponder>(std::move(responder));
  QTimer::singleShot(fault->delayMs, Qt::PreciseTimer, this, [this, socket, pending, api, fault] {
    // A client that left during the delay gets no answer, and its request never reaches the API.
    if (socket && socket->state() == QAbstractSocket::ConnectedState)
      answer(*pending, api, fault);
  });
}

void AccountService::answer(QHttpServerResponder &responder, const ApiRequest &request,
                            const std::optional<FaultRule> &fault) {
  const auto line = request.method + QLatin1Char(' ') + request.path;
  // Dropping comes before any reply in the rule, and the API is not run, so the request changes no
  // account state.
  if (fault && fault->drop) {
    logLine(line + QStringLiteral(" -> connection dropped (fault)"));
    responder.socket()->abort();
    return;
  }
  // A rule that only delays has no reply: the real API answers and the log line carries no fault
  // mark.
  const bool faulty = fault && fault->reply;
  const auto reply = faulty ? *fault->reply : api_.handle(request);
  logLine(line + QStringLiteral(" -> ") + QString::number(reply.status) +
          (faulty ? QStringLiteral(" (fault)") : QString()));
  send(responder, reply);
}

void AccountService::serveAdmin(const QHttpServerRequest &request,
                                QHttpServerResponder &&responder) {
  const auto method = request.method();
  if (request.url().path() != QLatin1String("/faults")) {
    send(responder, Reply::error(404, "Not found"));
  } else if (method == QHttpServerRequest::Method::Post) {
    try {
      // Parsing throws before add is reached, so a refused rule leaves the table as it was.
      faults_.add(parseFaultRule(request.body()));
      send(responder, Reply::noContent());
    } catch (const std::invalid_argument &bad) {
      send(responder, Reply::error(400, bad.what()));
    }
  } else if (method == QHttpServerRequest::Method::Delete) {
    faults_.clear();
    send(responder, Reply::noContent());
  } else {
    auto reply = Reply::error(405, "Method not allowed");
    reply.headers.append({QByteArray("Allow"), QByteArray("POST, DELETE")});
    send(responder, reply);
  }
}

}  // namespace tarnel::service
