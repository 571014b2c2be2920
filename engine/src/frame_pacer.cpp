#include "frame_pacer.h"

#include <QThread>
#include <thread>

namespace tarnel::engine {

void FramePacer::pace(QQuickWindow& window) {
  // Render loops on the GUI thread ask for each frame through the platform's update timer
  // (5 ms by default): a frame interval there keeps them at 60 frames a second without ever
  // blocking the GUI thread. A value set from outside (tests, benchmarks) is kept.
  if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
    qputenv("QT_QPA_UPDATE_IDLE_TIME",
            QByteArray::number(std::chrono::ceil<std::chrono::milliseconds>(kMinInterval).count()));
  // The threaded render loop draws on its own thread, as fast as the swap lets it: there the
  // render thread waits after each swap, as it would for vsync, and the animations, which
  // advance once per frame, wait with it.
  QObject::connect(
      &window, &QQuickWindow::frameSwapped, &window,
      [this, gui = window.thread()] {
        if (QThread::currentThread() != gui) frameSwapped();
      },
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
