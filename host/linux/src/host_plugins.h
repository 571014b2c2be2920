// The plugin libraries this host registers with the engine.
#pragma once

#include "tarnel/engine.h"

namespace tarnel::host::linux_host {

void RegisterHostPlugins(TarnelEngine* engine);

}  // namespace tarnel::host::linux_host
