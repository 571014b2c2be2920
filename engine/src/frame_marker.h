// A launch option for measurements: with TARNEL_FRAME_MARKERS set to object names (separated by
// spaces), the line "tarnel: frame shows NAME" goes to the standard error stream once the first
// frame that contains a visible item of that name has been drawn. A benchmark can so time the
// screens a user waits for, not only the first frame.
#pragma once

#include <QQuickWindow>
#include <QStringList>
#include <mutex>

namespace tarnel::engine {

class FrameMarker {
 public:
  // Watches `window` for the names in TARNEL_FRAME_MARKERS; does nothing when it is not set.
  void watch(QQuickWindow& window);

 private:
  // Both run on the thread that renders; the scene is read while the GUI thread waits for it.
  void synchronized(QQuickWindow& window);
  void swapped();

  std::mutex mutex_;
  QStringList pending_;  // not shown yet
  QStringList synced_;   // in the frame being drawn
};

}  // namespace tarnel::engine
