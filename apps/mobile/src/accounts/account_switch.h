// Preparing a switch to another stored account, apart from the screen: its stored token and a
// fresh enrollment key for its network.
#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>

#include "net/account_client.h"

namespace tarnel {

struct AccountSwitchPlan {
  AccountProfile account;
  QString token;    // the account's stored bearer token
  QString authKey;  // a fresh enrollment key of the account's network
};

class AccountSwitcher {
 public:
  using ReadSessions = std::function<QCoro::Task<Json>()>;
  using FetchEnrollmentKey = std::function<QCoro::Task<QString>(QString token)>;

  AccountSwitcher(ReadSessions readSessions, FetchEnrollmentKey fetchEnrollmentKey);

  // Fails with AccountSwitchException when the account has no stored token or the key comes
  // back empty; failures of reading the sessions or of fetching the key pass on unchanged.
  QCoro::Task<AccountSwitchPlan> prepare(AccountProfile profile) const;

 private:
  ReadSessions readSessions_;
  FetchEnrollmentKey fetchEnrollmentKey_;
};

}  // namespace tarnel
