// The account service's records and its client: one pinned HTTPS exchange per operation.
#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "net/http_response_reader.h"
#include "net/json_reading.h"

namespace tarnel {

struct HttpRequest;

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
  bool autoConnect = false;

  static SyncedPreferences fromJson(const Json& object);
  Json toJson() const;  // keys "locale", "device_name", "default_ssh_user", "auto_connect"
  bool operator==(const SyncedPreferences&) const = default;
};

struct AccountSessionBundle {
  QString token;
  AccountProfile account;
  SyncedPreferences preferences;
};

// Every operation fails with FormatException, TlsHandshakeException, NetworkException or
// AccountApiException (errors.h). An account (from `me` or a sign-in) whose "id" is not a
// non-empty text is refused with the FormatException "El servidor devolvió una sesión
// inválida": sessions are stored under that id.
class AccountApiClient {
 public:
  // Carries one exchange to the service, given the trimmed pin setting. Without one, each
  // request gets a fresh pinned HTTPS client; tests and fuzzers put a stand-in here.
  using Transport = std::function<QCoro::Task<HttpResponse>(HttpRequest request, QString pins)>;

  AccountApiClient(QString baseUrl, QString tlsPin, Transport transport = {});

  // Whether a token can be sent as a bearer token at all: one with a control character makes
  // every request fail before it leaves.
  static bool canSendToken(const QString& token);

  const QString& baseUrl() const { return baseUrl_; }
  const QString& tlsPin() const { return tlsPin_; }

  // The body of the node list answer, checked to be UTF-8, for NodeListReader (devices/), which
  // reads it as fast as a list of thousands of devices needs and keeps it to compare with the next.
  QCoro::Task<QByteArray> nodes(QString token) const;
  QCoro::Task<AccountProfile> me(QString token) const;
  QCoro::Task<SyncedPreferences> preferences(QString token) const;
  QCoro::Task<SyncedPreferences> savePreferences(QString token, SyncedPreferences preferences) const;
  QCoro::Task<> requestOTP(QString email) const;
  QCoro::Task<AccountSessionBundle> verifyOTP(QString email, QString code, QString displayName) const;
  QCoro::Task<QString> createEnrollmentKey(QString token) const;
  QCoro::Task<> renameNode(QString token, QString nodeId, QString newName) const;
  QCoro::Task<> deleteNode(QString token, QString nodeId) const;
  QCoro::Task<> logout(QString token) const;
  QCoro::Task<> deleteAccount(QString token) const;

 private:
  // One exchange: the body of a 2xx, checked to be UTF-8, else AccountApiException.
  QCoro::Task<QByteArray> exchange(QByteArray method, QString path, std::optional<Json> body = std::nullopt,
                                   QString token = {}) const;
  // The same, read: the answer object (an empty one for a blank body or another value).
  QCoro::Task<Json> request(QByteArray method, QString path, std::optional<Json> body = std::nullopt,
                            QString token = {}) const;

  QString baseUrl_;
  QString tlsPin_;
  Transport transport_;
};

namespace detail {

// An object stays as it is; any other value becomes an empty object.
Json map(const Json& value);
// The value under `key` as text: strings unchanged, numbers and booleans in JSON form,
// missing or null -> empty.
QString jsonText(const Json& object, const char* key);
// Percent-encodes all but A-Z a-z 0-9 - _ . ! ~ * ' ( ), as %XX of the UTF-8 bytes.
QString encodeUriComponent(const QString& text);

}  // namespace detail
}  // namespace tarnel
