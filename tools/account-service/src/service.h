#pragma once
// The HTTPS server in front of AccountApi, the fault rules applied before it, and the optional
// plain-HTTP admin endpoint on a loopback port that sets those rules:
//   POST   /faults   body: one rule (see faults.h) -> 204, or 400 {"error": ...}
//   DELETE /faults   removes every rule -> 204

#include "account_api.h"
#include "account_store.h"
#include "faults.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tarnel::service {

struct ServiceOptions {
  QHostAddress listen{QHostAddress::LocalHost};
  quint16 port = 8443;
  QString certificate;
  QString key;
  QString database = QStringLiteral(":memory:");
  std::optional<quint16> adminPort;  // none: no admin endpoint
  std::vector<FaultRule> faults;
};

// One log line on standard output, flushed at once (tests read it as it comes).
void logLine(const QString &line);

class AccountService : public QObject {
  Q_OBJECT

 public:
  // Throws std::runtime_error when the certificate, key, database or a port is unusable.
  explicit AccountService(const ServiceOptions &options, QObject *parent = nullptr);
  ~AccountService() override;

  quint16 port() const { return port_; }
  std::optional<quint16> adminPort() const { return adminPort_; }

 private:
  void serve(const QHttpServerRequest &request, QHttpServerResponder &&responder);
  void answer(QHttpServerResponder &responder, const ApiRequest &request,
              const std::optional<FaultRule> &fault);
  void serveAdmin(const QHttpServerRequest &request, QHttpServerResponder &&responder);

  AccountStore store_;
  AccountApi api_;
  FaultTable faults_;
  QHttpServer https_;
  std::unique_ptr<QHttpServer> admin_;
  quint16 port_ = 0;
  std::optional<quint16> adminPort_;
};

}  // namespace tarnel::service
