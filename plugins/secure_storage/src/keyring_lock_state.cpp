/*
 * Decides whether a missing entry is really missing or only hidden by a locked keyring. On Windows
 * and macOS it answers at once. Elsewhere it asks the secret service over the D-Bus session bus in
 * two steps, first for the path of the default collection, then for that collection's Locked
 * property. The answer goes to done: nothing means the entry is really missing, a text is the
 * error to report. The replies arrive through Qt's event loop, which must be running.
 */
#include "keyring_lock_state.h"

#include <QtGlobal>

#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)

namespace tarnel::secure_storage {

// These stores have no locked state that would read as a missing entry.
void checkNotFoundIsReal(std::function<void(std::optional<QString>)> done) { done(std::nullopt); }

}  // namespace tarnel::secure_storage

#else

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <memory>

namespace tarnel::secure_storage {

namespace {

constexpr char kService[] = "org.freedesktop.secrets";
// Applies to each call, so a check that needs both can wait up to 20 seconds.
constexpr int kTimeoutMs = 10000;

using Done = std::function<void(std::optional<QString>)>;

// Sends the call and hands its reply (or error) to `then` once it arrives.
void callThen(const QDBusMessage& message, std::function<void(const QDBusMessage&)> then) {
  auto* watcher = new QDBusPendingCallWatcher(
      QDBusConnection::sessionBus().asyncCall(message, kTimeoutMs));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [then = std::move(then)](QDBusPendingCallWatcher* finished) {
                     // The watcher has no parent and must free itself. Deletion waits for the
                     // event loop, so the reply can still be read on the next line.
                     finished->deleteLater();
                     then(finished->reply());
                   });
}

QString busFailure(const QDBusMessage& reply) {
  return QStringLiteral("The secret service cannot tell whether the keyring is locked: ") +
         reply.errorMessage();
}

void askLocked(const QString& collection, Done done) {
  QDBusMessage get = QDBusMessage::createMethodCall(
      QLatin1String(kService), collection, QStringLiteral("org.freedesktop.DBus.Properties"),
      QStringLiteral("Get"));
  get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
  callThen(get, [done = std::move(done)](const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
      done(busFailure(reply));
      return;
    }
    // The property comes wrapped in a D-Bus variant, which has to be opened before the boolean can
    // be read.
    const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
    if (value.toBool()) {
      done(QStringLiteral("The keyring is locked"));
    } else {
      done(std::nullopt);
    }
  });
}

}  // namespace

void checkNotFoundIsReal(Done done) {
  QDBusMessage readAlias = QDBusMessage::createMethodCall(
      QLatin1String(kService), QStringLiteral("/org/freedesktop/secrets"),
      QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
  readAlias << QStringLiteral("default");
  callThen(readAlias, [done = std::move(done)](const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
      // errorString turns the enum value into the D-Bus error name, the form errorName uses.
      // Without the service on the bus there is no lock state to ask for.
      if (reply.errorName() == QDBusError::errorString(QDBusError::ServiceUnknown)) {
        done(std::nullopt);
      } else {
        done(busFailure(reply));
      }
      return;
    }
    const QString collection = reply.arguments().constFirst().value<QDBusObjectPath>().path();
    if (collection.isEmpty() || collection == QLatin1String("/")) {
      done(std::nullopt);  // no default collection: nothing has been stored
      return;
    }
    askLocked(collection, done);
  });
}

}  // namespace tarnel::secure_storage

#endif
