/*
 * Runs the reloads from a single-shot timer that tick() arms again on every turn. lastTurn_ lets
 * setWindowShown() work out what is left of the interval.
 */
#include "controller/periodic_reload.h"

#include <utility>

namespace tarnel {

PeriodicReload::PeriodicReload(std::chrono::milliseconds interval, std::function<bool()> canReload,
                               std::function<void()> reload, QObject* parent, Clock clock)
    : QObject(parent),
      interval_(interval),
      canReload_(std::move(canReload)),
      reload_(std::move(reload)),
      clock_(std::move(clock)),
      lastTurn_(clock_()) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::CoarseTimer);
  connect(&timer_, &QTimer::timeout, this, &PeriodicReload::tick);
}

void PeriodicReload::setWindowShown(bool shown) {
  if (stopped_ || shown == shown_) return;
  shown_ = shown;
  if (!shown_) {
    timer_.stop();
    return;
  }
  // The turn keeps its place: a short absence does not push the next reload back.
  const auto due = std::chrono::duration_cast<std::chrono::milliseconds>(interval_ - (clock_() - lastTurn_));
  // With a 10 s interval, coming back 4 s after the last turn waits 6 s; after 12 s, -2 s are left
  // and it ticks at once.
  if (due.count() <= 0) {
    tick();
  } else {
    timer_.start(due);
  }
}

void PeriodicReload::stop() {
  stopped_ = true;
  timer_.stop();
}

void PeriodicReload::tick() {
  // Recorded and armed before the reload, so a skipped turn counts too.
  lastTurn_ = clock_();
  timer_.start(interval_);
  if (canReload_()) reload_();
}

}  // namespace tarnel
