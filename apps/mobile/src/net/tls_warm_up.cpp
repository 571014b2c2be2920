#include "net/tls_warm_up.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <memory>

#include "net/tls_session.h"

namespace tarnel {

namespace {

struct WarmUp {
  std::unique_ptr<QThread> thread;  // touched on the UI thread only
  std::atomic<bool> ready = false;
};

WarmUp& warmUp() {
  static WarmUp state;
  return state;
}

void prepare() noexcept {
  try {
    warmUp().ready = TlsSession::prepare();
  } catch (...) {
    // Only time is lost: the first exchange does the rest, and reports what fails.
  }
}

}  // namespace

void TlsWarmUp::start() {
  WarmUp& state = warmUp();
  if (state.thread) return;
  // A thread still running when the application object goes would end the process.
  qAddPostRoutine([] {
    if (std::unique_ptr<QThread> thread = std::move(warmUp().thread)) thread->wait();
  });
  state.thread.reset(QThread::create(&prepare));
  state.thread->start();
}

bool TlsWarmUp::running() {
  const WarmUp& state = warmUp();
  return state.thread && !state.thread->isFinished();
}

bool TlsWarmUp::wait() {
  WarmUp& state = warmUp();
  if (state.thread) state.thread->wait();
  return state.ready;
}

}  // namespace tarnel
