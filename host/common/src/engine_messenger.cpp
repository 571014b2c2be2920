#include "tarnel/host/engine_messenger.h"

#include <optional>
#include <utility>

namespace tarnel::host {

using Bytes = channels::BinaryMessenger::Bytes;

// One channel's handler. It stays allocated for the adapter's life, since the engine holds its
// address; the handler itself is shared so that it survives being replaced while it runs.
struct EngineMessenger::Channel {
  std::shared_ptr<channels::BinaryMessenger::Handler> handler;
};

namespace {

// The engine's response handle, answered exactly once: by the handler's reply, or with the
// empty reply when the last copy of that reply goes away unanswered.
class PendingResponse {
 public:
  PendingResponse(TarnelMessenger* messenger, TarnelResponseHandle* handle)
      : messenger_(messenger), handle_(handle) {}
  PendingResponse(const PendingResponse&) = delete;
  PendingResponse& operator=(const PendingResponse&) = delete;
  ~PendingResponse() { answer(std::nullopt); }

  void answer(const std::optional<Bytes>& reply) {
    if (!handle_) return;
    TarnelResponseHandle* handle = std::exchange(handle_, nullptr);
    const bool empty = !reply || reply->empty();
    tarnel_messenger_send_response(messenger_, handle, empty ? nullptr : reply->data(),
                                   empty ? 0 : reply->size());
  }

 private:
  TarnelMessenger* messenger_;
  TarnelResponseHandle* handle_;
};

Bytes copyBytes(const std::uint8_t* data, std::size_t size) {
  return data ? Bytes(data, data + size) : Bytes();
}

void onReply(const std::uint8_t* data, std::size_t size, void* userData) {
  const std::unique_ptr<channels::BinaryMessenger::Reply> reply(
      static_cast<channels::BinaryMessenger::Reply*>(userData));
  try {
    (*reply)(data ? std::optional<Bytes>(copyBytes(data, size)) : std::nullopt);
  } catch (...) {
  }
}

}  // namespace

// Nothing may unwind into the engine's C frames; a failing handler answers "not implemented"
// through its dropped reply.
void EngineMessenger::onMessage(TarnelMessenger* messenger, const TarnelMessage* message,
                                void* userData) {
  try {
    auto pending = std::make_shared<PendingResponse>(messenger, message->response_handle);
    const auto handler = static_cast<Channel*>(userData)->handler;
    if (!handler) return;
    (*handler)(copyBytes(message->message, message->message_size),
               [pending](std::optional<Bytes> reply) { pending->answer(reply); });
  } catch (...) {
  }
}

EngineMessenger::EngineMessenger(TarnelMessenger* messenger) : messenger_(messenger) {}

EngineMessenger::~EngineMessenger() {
  for (const auto& [name, channel] : channels_) {
    if (channel->handler) tarnel_messenger_set_callback(messenger_, name.c_str(), nullptr, nullptr);
  }
}

void EngineMessenger::send(const std::string& channel, Bytes message, Reply reply) {
  std::unique_ptr<Reply> pending = reply ? std::make_unique<Reply>(std::move(reply)) : nullptr;
  const bool sent = tarnel_messenger_send(messenger_, channel.c_str(), message.data(),
                                          message.size(), pending ? &onReply : nullptr,
                                          pending.get());
  if (!sent) {
    if (pending) (*pending)(std::nullopt);
    return;
  }
  static_cast<void>(pending.release());  // onReply owns it now
}

void EngineMessenger::setHandler(const std::string& channel, Handler handler) {
  auto& entry = channels_[channel];
  if (!entry) entry = std::make_unique<Channel>();
  if (handler) {
    entry->handler = std::make_shared<Handler>(std::move(handler));
    tarnel_messenger_set_callback(messenger_, channel.c_str(), &onMessage, entry.get());
  } else {
    entry->handler.reset();
    tarnel_messenger_set_callback(messenger_, channel.c_str(), nullptr, nullptr);
  }
}

}  // namespace tarnel::host
