// The native plugin libraries that the program registers with the engine.
#pragma once

#include "tarnel/engine.h"

namespace tarnel::host {

// Registers the secure-storage plugin, which offers the application its key-value store.
void RegisterHostPlugins(TarnelEngine* engine);

}  // namespace tarnel::host
