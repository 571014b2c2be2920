/*
 * Sends the store's SQL through one helper, so an SQL error in any method surfaces as StoreError.
 * The constructor opens a connection under its own name, turns on foreign keys and creates the
 * tables, and the other methods rely on all three. Readers select columns in a fixed order that
 * small helpers turn into structs by index. Single-statement changes stand alone, while creating
 * an account groups several inserts in a Transaction. Rows that belong to an account carry its id,
 * and the node lookups and changes filter on it.
 */
#include "account_store.h"

#include "secrets.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <initializer_list>

namespace tarnel::service {
namespace {

// Values are bound by position, so their order must follow the question marks in the SQL. The
// returned query stands before its first row: a caller has to call next() before reading a value.
QSqlQuery run(const QSqlDatabase &db, const QString &sql,
              std::initializer_list<QVariant> values = {}) {
  QSqlQuery query(db);
  if (!query.prepare(sql))
    throw StoreError(query.lastError().text().toStdString());
  for (const auto &value : values)
    query.addBindValue(value);
  if (!query.exec())
    throw StoreError(query.lastError().text().toStdString());
  return query;
}

// Commits on commit(); rolls back when left early, by an exception included.
class Transaction {
 public:
  // If the transaction cannot start, the constructor throws and the destructor never runs, so no
  // rollback is tried for it.
  explicit Transaction(QSqlDatabase &db) : db_(db) {
    if (!db_.transaction())
      throw StoreError(db_.lastError().text().toStdString());
  }
  ~Transaction() {
    if (!done_)
      db_.rollback();
  }
  Transaction(const Transaction &) = delete;
  Transaction &operator=(const Transaction &) = delete;
  void commit() {
    if (!db_.commit())
      throw StoreError(db_.lastError().text().toStdString());
    // Set only after the commit succeeded; a failed commit throws with the flag still false, and
    // the destructor then rolls back.
    done_ = true;
  }

 private:
  QSqlDatabase &db_;
  bool done_ = false;
};

// Expects id, email and display_name in that order, and a query already standing on a row.
Account accountFrom(const QSqlQuery &q) {
  return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
}

Node nodeFrom(const QSqlQuery &q) {
  Node n;
  n.id = q.value(0).toString();
  n.hostname = q.value(1).toString();
  n.ip = q.value(2).toString();
  n.dnsName = q.value(3).toString();
  n.os = q.value(4).toString();
  n.osVersion = q.value(5).toString();
  n.approved = q.value(6).toBool();
  n.seenSecondsAgo = q.value(7).toLongLong();
  return n;
}

// The order here is the index order read in nodeFrom; a column added or moved must change in both
// places.
const auto kNodeColumns =
    QStringLiteral("id, hostname, ip, dns_name, os, os_version, approved, seen_seconds_ago");

}  // namespace

// Qt keeps connections in a process-wide table by name, and adding a name again replaces the
// earlier connection. The random suffix keeps several stores in one process apart.
AccountStore::AccountStore(const QString &path)
    : connectionName_(QStringLiteral("accounts-") + secrets::randomHex(8)) {
  db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
  db_.setDatabaseName(path);
  if (!db_.open())
    throw StoreError("cannot open database " + path.toStdString() + ": " +
                     db_.lastError().text().toStdString());
  // SQLite normally leaves foreign keys off and the setting belongs to the connection. Without
  // this line the ON DELETE CASCADE clauses would do nothing, and deleting an account would leave
  // its rows behind.
  run(db_, QStringLiteral("PRAGMA foreign_keys = ON"));
  createSchema();
}

AccountStore::~AccountStore() {
  db_.close();
  // removeDatabase expects that no QSqlDatabase object still refers to the connection, so the
  // member is replaced by an empty one first.
  db_ = QSqlDatabase();
  QSqlDatabase::removeDatabase(connectionName_);
}

// Runs at every start. IF NOT EXISTS keeps the tables and data of an existing file, but it also
// means that a column added here does not reach a table that already exists.
void AccountStore::createSchema() {
  // One statement per entry, because each is prepared and run separately. one_time_codes is keyed
  // by address and has no link to accounts, so a code can be stored for an address that has no
  // account yet.
  const char *statements[] = {
      "CREATE TABLE IF NOT EXISTS accounts ("
      " id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, display_name TEXT NOT NULL,"
      " created_at TEXT NOT NULL)",
      "CREATE TABLE IF NOT EXISTS sessions ("
      " token_hash TEXT PRIMARY KEY,"
      " account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
      " created_at TEXT NOT NULL)",
      "CREATE TABLE IF NOT EXISTS one_time_codes ("
      " email TEXT PRIMARY KEY, code_hash TEXT NOT NULL, expires_at TEXT NOT NULL,"
      " attempts_left INTEGER NOT NULL)",
      "CREATE TABLE IF NOT EXISTS preferences ("
      " account_id TEXT PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,"
      " locale TEXT NOT NULL, device_name TEXT NOT NULL, default_ssh_user TEXT NOT NULL,"
      " auto_connect INTEGER NOT NULL)",
      "CREATE TABLE IF NOT EXISTS enrollment_keys ("
      " key_hash TEXT PRIMARY KEY,"
      " account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
      " expires_at TEXT NOT NULL)",
      "CREATE TABLE IF NOT EXISTS nodes ("
      " id TEXT PRIMARY KEY,"
      " account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
      " position INTEGER NOT NULL, hostname TEXT NOT NULL, ip TEXT NOT NULL,"
      " dns_name TEXT NOT NULL, os TEXT NOT NULL, os_version TEXT NOT NULL,"
      " approved INTEGER NOT NULL, seen_seconds_ago INTEGER NOT NULL)",
  };
  for (const char *sql : statements)
    run(db_, QString::fromLatin1(sql));
}

// The address is the primary key, so a second code overwrites hash, expiry and attempt count
// together, and the new code starts with its full number of attempts.
void AccountStore::saveCode(const QString &email, const QString &codeHash,
                            const QDateTime &expires, int attempts) {
  run(db_,
      QStringLiteral("INSERT INTO one_time_codes (email, code_hash, expires_at, attempts_left)"
                     " VALUES (?, ?, ?, ?) ON CONFLICT(email) DO UPDATE SET"
                     " code_hash = excluded.code_hash, expires_at = excluded.expires_at,"
                     " attempts_left = excluded.attempts_left"),
      {email, codeHash, expires.toUTC().toString(Qt::ISODateWithMs), attempts});
}

// Looks up the row, discards it if it is spent or expired, then compares digests. With 3 attempts
// stored, two wrong codes return Wrong and leave 2, then 1; a third deletes the row and returns
// Exhausted, and a further try finds Missing.
CodeCheck AccountStore::checkCode(const QString &email, const QString &codeHash,
                                  const QDateTime &now) {
  auto q = run(db_,
               QStringLiteral("SELECT code_hash, expires_at, attempts_left FROM one_time_codes"
                              " WHERE email = ?"),
               {email});
  if (!q.next())
    return CodeCheck::Missing;
  const auto stored = q.value(0).toString().toLatin1();
  const auto expires = QDateTime::fromString(q.value(1).toString(), Qt::ISODateWithMs);
  const int attemptsLeft = q.value(2).toInt();
  // The values are copied out above because the row cannot be read after finish(). Ending the
  // SELECT here keeps it from staying active while the same table is changed below.
  q.finish();
  // A code still counts at the exact moment of expiry. An expiry that cannot be parsed is treated
  // as expired, and the caller gets the same answer as for an address without a code.
  if (!expires.isValid() || now > expires || attemptsLeft <= 0) {
    run(db_, QStringLiteral("DELETE FROM one_time_codes WHERE email = ?"), {email});
    return CodeCheck::Missing;
  }
  // Tested before the attempt count is charged, so the right code is still accepted on the last
  // attempt.
  if (secrets::constantTimeEquals(stored, codeHash.toLatin1())) {
    run(db_, QStringLiteral("DELETE FROM one_time_codes WHERE email = ?"), {email});
    return CodeCheck::Accepted;
  }
  if (attemptsLeft <= 1) {
    run(db_, QStringLiteral("DELETE FROM one_time_codes WHERE email = ?"), {email});
    return CodeCheck::Exhausted;
  }
  run(db_,
      QStringLiteral("UPDATE one_time_codes SET attempts_left = attempts_left - 1"
                     " WHERE email = ?"),
      {email});
  return CodeCheck::Wrong;
}

// SQLite compares this text case-sensitively, so the address must be spelled as it was when the
// account was created.
std::optional<Account> AccountStore::accountByEmail(const QString &email) {
  auto q = run(db_, QStringLiteral("SELECT id, email, display_name FROM accounts WHERE email = ?"),
               {email});
  if (!q.next())
    return std::nullopt;
  return accountFrom(q);
}

// An address that already has an account violates the UNIQUE constraint, and a node id already in
// the table violates the primary key. Either throws, and leaving the function early undoes the
// inserts made so far.
Account AccountStore::createAccount(const QString &email, const QString &displayName,
                                    const std::vector<Node> &nodes) {
  Transaction tx(db_);
  const Account account{secrets::randomHex(8), email, displayName};
  run(db_,
      QStringLiteral("INSERT INTO accounts (id, email, display_name, created_at)"
                     " VALUES (?, ?, ?, ?)"),
      {account.id, account.email, account.displayName,
       QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
  run(db_,
      QStringLiteral("INSERT INTO preferences (account_id, locale, device_name,"
                     " default_ssh_user, auto_connect) VALUES (?, '', '', '', 0)"),
      {account.id});
  // Numbers the nodes from 0 in the order given, which is the order nodes() later returns.
  int position = 0;
  for (const auto &node : nodes)
    insertNode(account.id, node, position++);
  tx.commit();
  return account;
}

// Opens no transaction of its own; createAccount calls it inside one, so a failing node also
// undoes the account.
void AccountStore::insertNode(const QString &accountId, const Node &node, int position) {
  run(db_,
      QStringLiteral("INSERT INTO nodes (id, account_id, position, hostname, ip, dns_name, os,"
                     " os_version, approved, seen_seconds_ago)"
                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
      {node.id, accountId, position, node.hostname, node.ip, node.dnsName, node.os,
       node.osVersion, node.approved ? 1 : 0, node.seenSecondsAgo});
}

// An unknown id deletes nothing and raises no error. A stored one-time code stays, since it hangs
// on the address and not on the account.
void AccountStore::deleteAccount(const QString &accountId) {
  // Sessions, preferences, enrollment keys and nodes go with it (ON DELETE CASCADE).
  run(db_, QStringLiteral("DELETE FROM accounts WHERE id = ?"), {accountId});
}

// The account must exist, or the foreign key makes the insert throw; a digest already stored
// throws too.
void AccountStore::createSession(const QString &tokenHash, const QString &accountId) {
  run(db_,
      QStringLiteral("INSERT INTO sessions (token_hash, account_id, created_at) VALUES (?, ?, ?)"),
      {tokenHash, accountId, QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
}

// The join finds the session and its owner in one query. A session ends when its row goes, through
// deleteSession or together with its account.
std::optional<Account> AccountStore::accountBySession(const QString &tokenHash) {
  auto q = run(db_,
               QStringLiteral("SELECT a.id, a.email, a.display_name FROM sessions s"
                              " JOIN accounts a ON a.id = s.account_id WHERE s.token_hash = ?"),
               {tokenHash});
  if (!q.next())
    return std::nullopt;
  return accountFrom(q);
}

void AccountStore::deleteSession(const QString &tokenHash) {
  run(db_, QStringLiteral("DELETE FROM sessions WHERE token_hash = ?"), {tokenHash});
}

// Without a row the struct's defaults are returned: empty strings and false, the same values
// createAccount stores.
Preferences AccountStore::preferences(const QString &accountId) {
  auto q = run(db_,
               QStringLiteral("SELECT locale, device_name, default_ssh_user, auto_connect"
                              " FROM preferences WHERE account_id = ?"),
               {accountId});
  Preferences p;
  if (q.next()) {
    p.locale = q.value(0).toString();
    p.deviceName = q.value(1).toString();
    p.defaultSshUser = q.value(2).toString();
    p.autoConnect = q.value(3).toBool();
  }
  return p;
}

// Overwrites all four settings, so a caller changing one must pass the current values of the
// others.
void AccountStore::savePreferences(const QString &accountId, const Preferences &p) {
  run(db_,
      QStringLiteral("INSERT INTO preferences (account_id, locale, device_name,"
                     " default_ssh_user, auto_connect) VALUES (?, ?, ?, ?, ?)"
                     " ON CONFLICT(account_id) DO UPDATE SET locale = excluded.locale,"
                     " device_name = excluded.device_name,"
                     " default_ssh_user = excluded.default_ssh_user,"
                     " auto_connect = excluded.auto_connect"),
      {accountId, p.locale, p.deviceName, p.defaultSshUser, p.autoConnect ? 1 : 0});
}

// Expiry is stored in UTC to the whole second, whereas one-time codes keep milliseconds. A
// repeated digest throws instead of replacing the earlier key.
void AccountStore::addEnrollmentKey(const QString &keyHash, const QString &accountId,
                                    const QDateTime &expires) {
  run(db_,
      QStringLiteral("INSERT INTO enrollment_keys (key_hash, account_id, expires_at)"
                     " VALUES (?, ?, ?)"),
      {keyHash, accountId, expires.toUTC().toString(Qt::ISODate)});
}

std::vector<Node> AccountStore::nodes(const QString &accountId) {
  auto q = run(db_,
               QStringLiteral("SELECT %1 FROM nodes WHERE account_id = ? ORDER BY position")
                   .arg(kNodeColumns),
               {accountId});
  std::vector<Node> out;
  while (q.next())
    out.push_back(nodeFrom(q));
  return out;
}

// Filtering on the account as well makes another account's node look the same as one that does not
// exist.
std::optional<Node> AccountStore::node(const QString &accountId, const QString &nodeId) {
  auto q = run(db_,
               QStringLiteral("SELECT %1 FROM nodes WHERE account_id = ? AND id = ?")
                   .arg(kNodeColumns),
               {accountId, nodeId});
  if (!q.next())
    return std::nullopt;
  return nodeFrom(q);
}

// Stores both names as given, so the caller must supply a DNS name that fits the host name. SQLite
// counts matched rows, so renaming a node to its present name still returns true.
bool AccountStore::renameNode(const QString &accountId, const QString &nodeId,
                              const QString &hostname, const QString &dnsName) {
  auto q = run(db_,
               QStringLiteral("UPDATE nodes SET hostname = ?, dns_name = ?"
                              " WHERE account_id = ? AND id = ?"),
               {hostname, dnsName, accountId, nodeId});
  return q.numRowsAffected() > 0;
}

// The remaining nodes keep their positions; a gap does no harm because the numbers serve only for
// sorting.
bool AccountStore::deleteNode(const QString &accountId, const QString &nodeId) {
  auto q = run(db_, QStringLiteral("DELETE FROM nodes WHERE account_id = ? AND id = ?"),
               {accountId, nodeId});
  return q.numRowsAffected() > 0;
}

}  // namespace tarnel::service
