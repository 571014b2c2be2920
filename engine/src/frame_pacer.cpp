#include "frame_pacer.h"

#include <thread>

namespace tarnel::engine {

void FramePacer::pace(QQuickWindow& window) {
  // Direct: under the threaded render loop the render thread waits, as it would for vsync,
  // and the animations, which advance once per frame, wait with it.
  QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [this] { frameSwapped(); },
                   Qt::DirectConnection);
}

void FramePacer::frameSwapped() {
  const auto due = lastFrame_ + kMinInterval;
  auto now = std::chrono::steady_clock::now();
  if (now < due) {
    std::this_thread::sleep_until(due);
    now = due;
  }
  lastFrame_ = now;
}

}  // namespace tarnel::engine
