// Registration with the engine: the channel is served on the registrar's messenger through
// the hosts' adapter from the engine's C messenger.
#include "secure_storage_plugin.h"

#include <map>
#include <memory>

#include "secure_storage_channel.h"
#include "tarnel/host/engine_messenger.h"

namespace {

struct RegisteredPlugin {
  explicit RegisteredPlugin(TarnelMessenger* engineMessenger)
      : messenger(engineMessenger), channel(messenger) {}
  tarnel::host::EngineMessenger messenger;
  tarnel::secure_storage::SecureStorageChannel channel;
};

// One plugin per registrar, kept for the process's life: the engine gives plugins no signal
// that it is going away, and removing the handler afterwards would reach a freed messenger.
std::map<TarnelPluginRegistrar*, std::unique_ptr<RegisteredPlugin>>& registeredPlugins() {
  static auto* plugins = new std::map<TarnelPluginRegistrar*, std::unique_ptr<RegisteredPlugin>>;
  return *plugins;
}

}  // namespace

// The plugin library's one export.
#if defined(_WIN32)
#  define TARNEL_PLUGIN_EXPORT __declspec(dllexport)
#else
#  define TARNEL_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" TARNEL_PLUGIN_EXPORT void SecureStoragePluginRegisterWithRegistrar(TarnelPluginRegistrar* registrar) {
  if (!registrar) return;
  TarnelMessenger* messenger = tarnel_registrar_messenger(registrar);
  if (!messenger) return;
  auto& slot = registeredPlugins()[registrar];
  if (!slot) slot = std::make_unique<RegisteredPlugin>(messenger);
}
