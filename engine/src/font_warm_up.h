// Reads the font database on a thread of its own. Fontconfig's configuration and the list of
// the system's fonts take several milliseconds; read while the application waits for its first
// answers, they are ready when the first text is laid out, instead of being read on the GUI
// thread then.
#pragma once

#include <thread>

namespace tarnel::engine {

class FontWarmUp {
 public:
  FontWarmUp() = default;
  // Waits for the reading to end.
  ~FontWarmUp();
  FontWarmUp(const FontWarmUp&) = delete;
  FontWarmUp& operator=(const FontWarmUp&) = delete;

  // Starts the reading once; needs the Qt runtime (QGuiApplication).
  void start();

 private:
  std::thread thread_;
};

}  // namespace tarnel::engine
