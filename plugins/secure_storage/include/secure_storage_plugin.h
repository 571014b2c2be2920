// Registration of the secure-storage plugin with the UI engine.
#pragma once

#include "tarnel/engine.h"

#ifdef __cplusplus
extern "C" {
#endif

void SecureStoragePluginRegisterWithRegistrar(TarnelPluginRegistrar* registrar);

#ifdef __cplusplus
}
#endif
