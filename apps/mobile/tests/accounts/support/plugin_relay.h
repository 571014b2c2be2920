// The real secure-storage plugin behind a relay on the platform's end of a channel pair: each
// of its answers goes through `onAnswer`, which passes it on (now or later) by calling `pass`.
// Tests make the store slow with it, or change the store between a call and its answer.
#pragma once

#include <functional>
#include <optional>

#include "secure_storage_channel.h"
#include "tarnel/channels/binary_messenger.h"

namespace tarnel::testing {

class PluginRelay {
 public:
  std::function<void(std::function<void()> pass)> onAnswer = [](std::function<void()> pass) { pass(); };

  explicit PluginRelay(channels::BinaryMessenger& native) {
    native.setHandler(secure_storage::kChannel, [this](Bytes message, Reply reply) {
      plugin_.handler(std::move(message), [this, reply = std::move(reply)](std::optional<Bytes> answer) {
        onAnswer([reply, answer = std::move(answer)] { reply(answer); });
      });
    });
  }

 private:
  using Bytes = channels::BinaryMessenger::Bytes;
  using Reply = channels::BinaryMessenger::Reply;
  // Where the plugin installs its handler.
  struct PluginEnd : channels::BinaryMessenger {
    void send(const std::string&, Bytes, Reply) override {}
    void setHandler(const std::string&, Handler installed) override { handler = std::move(installed); }
    Handler handler;
  };
  PluginEnd plugin_;
  secure_storage::SecureStorageChannel channel_{plugin_};
};

}  // namespace tarnel::testing
