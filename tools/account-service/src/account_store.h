#pragma once
// The service's data in SQLite: accounts, sessions, one-time codes, preferences, enrollment
// keys and nodes. Secrets (session tokens, codes, enrollment keys) are kept only as SHA-256
// digests. Every statement is prepared with bound values. Failures throw StoreError.

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace tarnel::service {

class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Account {
  QString id;
  QString email;
  QString displayName;
};

struct Preferences {
  QString locale;
  QString deviceName;
  QString defaultSshUser;
  bool autoConnect = false;
};

struct Node {
  QString id;
  QString hostname;
  QString ip;
  QString dnsName;
  QString os;
  QString osVersion;
  bool approved = false;
  qint64 seenSecondsAgo = 0;  // last seen relative to the moment of each answer
};

enum class CodeCheck { Accepted, Wrong, Exhausted, Missing };

class AccountStore {
 public:
  // `path` is a file name, or ":memory:" for a database that lives as long as the process.
  explicit AccountStore(const QString &path);
  ~AccountStore();
  AccountStore(const AccountStore &) = delete;
  AccountStore &operator=(const AccountStore &) = delete;

  // Replaces any earlier code of that address.
  void saveCode(const QString &email, const QString &codeHash, const QDateTime &expires,
                int attempts);
  // An accepted code is consumed; a wrong one costs an attempt, and the last attempt removes it.
  CodeCheck checkCode(const QString &email, const QString &codeHash, const QDateTime &now);

  std::optional<Account> accountByEmail(const QString &email);
  // Creates the account with default preferences and the given nodes, all or nothing.
  Account createAccount(const QString &email, const QString &displayName,
                        const std::vector<Node> &nodes);
  void deleteAccount(const QString &accountId);

  void createSession(const QString &tokenHash, const QString &accountId);
  std::optional<Account> accountBySession(const QString &tokenHash);
  void deleteSession(const QString &tokenHash);

  Preferences preferences(const QString &accountId);
  void savePreferences(const QString &accountId, const Preferences &preferences);

  void addEnrollmentKey(const QString &keyHash, const QString &accountId,
                        const QDateTime &expires);

  std::vector<Node> nodes(const QString &accountId);
  std::optional<Node> node(const QString &accountId, const QString &nodeId);
  // False when the account has no node of that id.
  bool renameNode(const QString &accountId, const QString &nodeId, const QString &hostname,
                  const QString &dnsName);
  bool deleteNode(const QString &accountId, const QString &nodeId);

 private:
  void createSchema();
  void insertNode(const QString &accountId, const Node &node, int position);

  QString connectionName_;
  QSqlDatabase db_;
};

}  // namespace tarnel::service
