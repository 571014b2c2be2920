// Byte transport between the two sides of a named channel. The engine implements it for the
// application, the hosts adapt the engine's C messenger to it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarnel::channels {

class BinaryMessenger {
 public:
  using Bytes = std::vector<std::uint8_t>;
  // std::nullopt: the other side has no handler for the channel (or answered with nothing).
  using Reply = std::function<void(std::optional<Bytes> reply)>;
  // The handler must call reply exactly once, now or later.
  using Handler = std::function<void(Bytes message, Reply reply)>;

  virtual ~BinaryMessenger() = default;

  // Delivers asynchronously; reply (may be empty) runs later on the same thread.
  virtual void send(const std::string& channel, Bytes message, Reply reply) = 0;
  // An empty handler removes the channel's handler.
  virtual void setHandler(const std::string& channel, Handler handler) = 0;
};

}  // namespace tarnel::channels
