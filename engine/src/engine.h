// One engine: its launch settings, messenger, plugin registrars, platform settings and the
// pending next-frame callback. The Qt runtime behind it (QGuiApplication) is started by the first engine and lives
// as long as the process.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "launch_settings.h"
#include "messenger.h"
#include "system_platform_settings.h"
#include "tarnel/engine.h"

struct TarnelPluginRegistrar {
  TarnelMessenger* messenger;
};

namespace tarnel::engine {

class Engine {
 public:
  // False when Qt cannot run in this process: no display, or another kind of application
  // object exists.
  static bool startRuntime();

  explicit Engine(LaunchSettings settings);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const LaunchSettings& settings() const { return settings_; }
  Messenger& messenger() { return messenger_; }
  SystemPlatformSettings& platform() { return platform_; }
  TarnelPluginRegistrar* registrar(const std::string& pluginName);

  void setNextFrameCallback(void (*callback)(void*), void* userData);
  // A frame of the view has been drawn; called on the engine's thread.
  void frameDrawn();
  bool frameSeen() const { return frameSeen_; }

  int run();

  TarnelEngine* handle() { return reinterpret_cast<TarnelEngine*>(this); }
  static Engine* from(TarnelEngine* handle) { return reinterpret_cast<Engine*>(handle); }

 private:
  LaunchSettings settings_;
  Messenger messenger_;
  SystemPlatformSettings platform_;
  std::map<std::string, std::unique_ptr<TarnelPluginRegistrar>> registrars_;
  void (*nextFrame_)(void*) = nullptr;
  void* nextFrameData_ = nullptr;
  bool frameSeen_ = false;
};

}  // namespace tarnel::engine
