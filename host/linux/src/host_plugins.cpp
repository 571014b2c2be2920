/*
 * Hooks the secure storage plugin into a created engine, through a registrar requested by name.
 */
#include "host_plugins.h"

#include "secure_storage_plugin.h"

namespace tarnel::host::linux_host {

void RegisterHostPlugins(TarnelEngine* engine) {
  SecureStoragePluginRegisterWithRegistrar(tarnel_engine_registrar(engine, "SecureStoragePlugin"));
}

}  // namespace tarnel::host::linux_host
