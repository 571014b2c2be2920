// tarnel-account-service: a local account service for development and tests.
//
//   tarnel-account-service [--listen ADDR] [--port N] [--cert FILE] [--key FILE]
//                          [--database FILE] [--admin-port N] [--fault JSON]...
//
// --port 0 picks a free port. The first line on standard output is always
// "listening on https://ADDR:PORT"; with --admin-port it is followed by
// "admin on http://127.0.0.1:PORT". One-time codes are printed as "code for EMAIL: 123456"
// in place of an e-mail. --fault installs a fault rule at start (same JSON as the admin
// endpoint's POST /faults, described in faults.h and service.h).

#include "service.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <stdexcept>

using namespace tarnel::service;

namespace {

quint16 portValue(const QString &text, const char *what) {
  bool ok = false;
  const uint port = text.toUInt(&ok);
  if (!ok || port > 65535)
    throw std::runtime_error(std::string("invalid ") + what + ": " + text.toStdString());
  return static_cast<quint16>(port);
}

ServiceOptions parse(const QCoreApplication &app) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Local Tarnel account service (HTTPS)."));
  parser.addHelpOption();
  const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address to bind."),
                                  QStringLiteral("ADDR"), QStringLiteral("127.0.0.1"));
  const QCommandLineOption port(QStringLiteral("port"),
                                QStringLiteral("HTTPS port; 0 picks a free one."),
                                QStringLiteral("N"), QStringLiteral("8443"));
  const QCommandLineOption cert(QStringLiteral("cert"), QStringLiteral("PEM certificate."),
                                QStringLiteral("FILE"), QStringLiteral(TARNEL_DEV_CERT));
  const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("PEM private key."),
                               QStringLiteral("FILE"), QStringLiteral(TARNEL_DEV_KEY));
  const QCommandLineOption database(QStringLiteral("database"),
                                    QStringLiteral("SQLite file; default: in memory."),
                                    QStringLiteral("FILE"), QStringLiteral(":memory:"));
  const QCommandLineOption adminPort(
      QStringLiteral("admin-port"),
      QStringLiteral("Plain-HTTP fault admin endpoint on 127.0.0.1; 0 picks a free port."),
      QStringLiteral("N"));
  const QCommandLineOption fault(QStringLiteral("fault"),
                                 QStringLiteral("A fault rule as JSON; may be repeated."),
                                 QStringLiteral("JSON"));
  parser.addOptions({listen, port, cert, key, database, adminPort, fault});
  parser.process(app);

  ServiceOptions options;
  options.listen = QHostAddress(parser.value(listen));
  if (options.listen.isNull())
    throw std::runtime_error("invalid address: " + parser.value(listen).toStdString());
  options.port = portValue(parser.value(port), "port");
  options.certificate = parser.value(cert);
  options.key = parser.value(key);
  options.database = parser.value(database);
  if (parser.isSet(adminPort))
    options.adminPort = portValue(parser.value(adminPort), "admin port");
  for (const auto &rule : parser.values(fault))
    options.faults.push_back(parseFaultRule(rule.toUtf8()));
  return options;
}

QString origin(const QString &scheme, const QHostAddress &address, quint16 port) {
  const auto host = address.protocol() == QAbstractSocket::IPv6Protocol
                        ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                        : address.toString();
  return scheme + QStringLiteral("://") + host + QLatin1Char(':') + QString::number(port);
}

}  // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("tarnel-account-service"));
  try {
    const auto options = parse(app);
    AccountService service(options);
    logLine(QStringLiteral("listening on ") + origin(QStringLiteral("https"), options.listen,
                                                     service.port()));
    if (service.adminPort())
      logLine(QStringLiteral("admin on ") + origin(QStringLiteral("http"),
                                                   QHostAddress(QHostAddress::LocalHost),
                                                   *service.adminPort()));
    return app.exec();
  } catch (const std::exception &error) {
    std::fprintf(stderr, "tarnel-account-service: %s\n", error.what());
    return 2;
  }
}
