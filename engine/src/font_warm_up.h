// Reads the font database on a thread of its own while the engine starts. Fontconfig's
// configuration and the list of the system's fonts take several milliseconds; read here, they
// are ready when the first text is laid out, instead of being read on the GUI thread then.
#pragma once

#include <thread>

namespace tarnel::engine {

class FontWarmUp {
 public:
  // Needs the Qt runtime (QGuiApplication) to exist.
  FontWarmUp();
  // Waits for the reading to end.
  ~FontWarmUp();
  FontWarmUp(const FontWarmUp&) = delete;
  FontWarmUp& operator=(const FontWarmUp&) = delete;

 private:
  std::thread thread_;
};

}  // namespace tarnel::engine
