#include "accounts/sessions_lock.h"

#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QDir>

#include "accounts/preferences_store.h"
#include "core/errors.h"

namespace tarnel {

namespace {

constexpr std::chrono::milliseconds kPollInterval{20};
// A holder that stopped answering (a frozen store) keeps the lock at most this long; one
// that died gives it up at once.
constexpr std::chrono::milliseconds kStaleAfter{60000};

}  // namespace

QCoro::Task<std::unique_ptr<QLockFile>> SessionsLock::acquire() {
  const QString directory = PreferencesStore::directory();
  QDir().mkpath(directory);
  auto lock = std::make_unique<QLockFile>(QDir(directory).filePath(QStringLiteral("tarnel.sessions.lock")));
  lock->setStaleLockTime(static_cast<int>(kStaleAfter.count()));
  const QDeadlineTimer deadline(kWaitLimit);
  while (!lock->tryLock(0)) {
    if (lock->error() != QLockFile::LockFailedError) {
      throw Error(QStringLiteral("Cannot lock the stored sessions in %1").arg(directory));
    }
    if (deadline.hasExpired()) {
      throw Error(QStringLiteral("The stored sessions are held by another Tarnel window"));
    }
    co_await QCoro::sleepFor(kPollInterval);
  }
  co_return lock;
}

}  // namespace tarnel
