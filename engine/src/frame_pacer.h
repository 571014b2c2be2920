// Holds the window's frames to at most 60 a second. With vsync the swap already waits and this
// adds nothing; without it (Xvfb, some drivers, the software renderer) an animation would
// otherwise draw as fast as the renderer can and keep a core busy.
#pragma once

#include <QQuickWindow>
#include <chrono>

namespace tarnel::engine {

class FramePacer {
 public:
  static constexpr std::chrono::nanoseconds kMinInterval{1'000'000'000 / 60};

  // Paces `window` from now on; call once, on the GUI thread, before the window is shown.
  void pace(QQuickWindow& window);

 private:
  // Runs on the render thread after each swap: sleeps out the rest of the interval.
  void frameSwapped();

  std::chrono::steady_clock::time_point lastFrame_{};
};

}  // namespace tarnel::engine
