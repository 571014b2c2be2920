// The account service's records and its client: one pinned HTTPS exchange per operation.
#pragma once

#include <QCoroTask>
#include <QString>
#include <nlohmann/json.hpp>
#include <vector>

namespace tarnel {

using Json = nlohmann::ordered_json;

// The defaulted == compares member by member, so two profiles with the same id but another display
// name are unequal.
struct AccountProfile {
  QString id;
  QString email;
  QString displayName;

  static AccountProfile fromJson(const Json& object);
  bool operator==(const AccountProfile&) const = default;
};

struct SyncedPreferences {
  QString locale;
  QString deviceName;
  QString defaultSshUser;
  // Needs its initialiser: unlike the QString members, which start empty, a plain bool would hold
  // an indeterminate value.
  bool autoConnect = false;

  static SyncedPreferences fromJson(const Json& object);
  Json toJson() const;  // keys "locale", "device_name", "default_ssh_user", "auto_connect"
  bool operator==(const SyncedPreferences&) const = default;
};

// What a sign-in yields in one answer: the token the other operations take, with the account and
// its preferences, so neither needs a second request.
struct AccountSessionBundle {
  QString token;
  AccountProfile account;
  SyncedPreferences preferences;
};

// Every operation fails with FormatException, TlsHandshakeException, NetworkException or
// AccountApiException (errors.h).
class AccountApiClient {
 public:
  AccountApiClient(QString baseUrl, QString tlsPin);

  // A reference into the client: copy it if it must outlast the client.
  const QString& baseUrl() const { return baseUrl_; }
  const QString& tlsPin() const { return tlsPin_; }

  // Parameters come by value, so a suspended coroutine's frame owns its copies and the caller's
  // strings may go. The client is not copied into the frame: keep it alive until the task ends.
  QCoro::Task<std::vector<Json>> nodes(QString token) const;
  QCoro::Task<AccountProfile> me(QString token) const;
  QCoro::Task<SyncedPreferences> preferences(QString token) const;
  QCoro::Task<SyncedPreferences> savePreferences(QString token, SyncedPreferences preferences) const;
  QCoro::Task<> requestOTP(QString email) const;
  // Takes no token, like requestOTP, since it is the step that obtains one.
  QCoro::Task<AccountSessionBundle> verifyOTP(QString email, QString code, QString displayName) const;
  QCoro::Task<QString> createEnrollmentKey(QString token) const;
  QCoro::Task<> renameNode(QString token, QString nodeId, QString newName) const;
  QCoro::Task<> deleteNode(QString token, QString nodeId) const;
  QCoro::Task<> logout(QString token) const;
  QCoro::Task<> deleteAccount(QString token) const;

 private:
  QString baseUrl_;
  QString tlsPin_;
};

}  // namespace tarnel
