// The lock that lets one change of the stored sessions at a time happen, across every running
// instance of the program: a lock file beside the preferences. Waiting for it polls, so the
// event loop (and the store's own answers) go on meanwhile.
#pragma once

#include <QCoroTask>
#include <QLockFile>
#include <chrono>
#include <memory>

namespace tarnel {

class SessionsLock {
 public:
  // How long a change waits for another instance's before it gives up.
  static constexpr std::chrono::milliseconds kWaitLimit{30000};

  // The held lock; released when the result is destroyed. Fails with Error when the lock
  // cannot be taken (its folder is not writable) or stays taken past kWaitLimit.
  static QCoro::Task<std::unique_ptr<QLockFile>> acquire();
};

}  // namespace tarnel
