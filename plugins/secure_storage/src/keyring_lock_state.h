// Whether an "entry not found" from the credential store can be trusted. A locked Secret
// Service collection hides its entries: QtKeychain then answers a read or a delete exactly as
// for an entry that does not exist. The collection new entries go to (the "default" alias,
// where QtKeychain writes) is asked for its Locked property over D-Bus.
#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace tarnel::secure_storage {

// Calls `done` later, on this thread: with nothing when the answer can be trusted (the
// collection is unlocked, there is none yet, or no Secret Service is on the bus, so another
// backend answered), otherwise with the reason it cannot ("locked", or the bus's error).
// Never blocks the event loop.
void checkNotFoundIsReal(std::function<void(std::optional<QString> failure)> done);

}  // namespace tarnel::secure_storage
