// Keeps a list current while it can be seen: reloads it every interval while the window is
// shown, skips a turn while the reload cannot run (an action is running, no session), never
// reloads while the window is hidden or minimised, and reloads at once when the window comes
// back and the last reload is an interval or more ago.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace tarnel {

class PeriodicReload : public QObject {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  PeriodicReload(std::chrono::milliseconds interval, std::function<bool()> canReload,
                 std::function<void()> reload, QObject* parent = nullptr,
                 Clock clock = &std::chrono::steady_clock::now);

  // Starts with the window hidden: nothing runs until it is shown.
  void setWindowShown(bool shown);
  bool windowShown() const { return shown_; }
  // Stops for good (the screen was removed).
  void stop();

 private:
  void tick();

  std::chrono::milliseconds interval_;
  std::function<bool()> canReload_;
  std::function<void()> reload_;
  Clock clock_;
  QTimer timer_;
  bool shown_ = false;
  bool stopped_ = false;
  std::chrono::steady_clock::time_point lastTurn_;
};

}  // namespace tarnel
