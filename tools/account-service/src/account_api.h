#pragma once
// The account operations under /api/v1/account/: routing, authentication, input checks and the
// JSON of every answer. Knows nothing of sockets; the server hands it a request and sends back
// the Reply.

#include "account_store.h"
#include "reply.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace tarnel::service {

struct ApiRequest {
  QString method;         // "GET", "POST", ...
  QString path;           // percent-encoded, as sent
  QByteArray body;
  QByteArray authorization;  // the Authorization header, empty when absent
};

class AccountApi {
 public:
  // `log` receives the service's log lines (the one-time codes among them).
  AccountApi(AccountStore &store, std::function<void(const QString &)> log);

  Reply handle(const ApiRequest &request);

 private:
  Reply requestCode(const Json &body);
  Reply verifyCode(const Json &body);
  Reply me(const Account &account);
  Reply preferences(const Account &account);
  Reply savePreferences(const Account &account, const Json &body);
  Reply enrollmentKey(const Account &account);
  Reply nodes(const Account &account);
  Reply renameNode(const Account &account, const QString &nodeId, const Json &body);
  Reply deleteNode(const Account &account, const QString &nodeId);
  Reply logout(const QString &tokenHash);
  Reply deleteAccount(const Account &account);

  AccountStore &store_;
  std::function<void(const QString &)> log_;
};

}  // namespace tarnel::service
