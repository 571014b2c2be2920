// When a device was last seen, as its row's tooltip and description say it: relative while
// recent ("hace 3 min"), a date in the interface language after a day, "nunca" without a time.
#pragma once

#include <QString>
#include <optional>

#include "devices/mesh_device.h"

namespace tarnel {

QString lastSeenText(const std::optional<Instant>& lastSeen, Instant now = currentInstant());

}  // namespace tarnel
