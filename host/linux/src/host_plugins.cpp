#include "host_plugins.h"

// Each plugin library exports one registration function. Declared weak, so that a build
// without the library links and simply registers nothing.
extern "C" {
__attribute__((weak)) void SecureStoragePluginRegisterWithRegistrar(
    TarnelPluginRegistrar* registrar);
}

namespace tarnel::host::linux_host {

void RegisterHostPlugins(TarnelEngine* engine) {
  if (SecureStoragePluginRegisterWithRegistrar != nullptr)
    SecureStoragePluginRegisterWithRegistrar(
        tarnel_engine_registrar(engine, "SecureStoragePlugin"));
}

}  // namespace tarnel::host::linux_host
