// When a device was last seen, as its row's tooltip and description say it: relative while
// recent ("hace 3 min"), a date in the interface language after a day, "nunca" without a time.
#pragma once

#include <QString>
#include <optional>

#include "devices/mesh_device.h"

namespace tarnel {

// How long ago, in the steps the text tells: two times of the same step give the same text.
struct LastSeenStep {
  enum Kind { never, moment, minutes, hours, date } kind;
  long long count;  // the minutes or hours ago; for a date, the minute it tells; 0 for the others
  bool operator==(const LastSeenStep&) const = default;
};
LastSeenStep lastSeenStep(const std::optional<Instant>& lastSeen, Instant now);

QString lastSeenText(const std::optional<Instant>& lastSeen, Instant now = currentInstant());

}  // namespace tarnel
