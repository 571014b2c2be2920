// A BinaryMessenger over the engine's C messenger, so that a host can put a MethodChannel on
// it. Messages and answers pass on the engine's thread, as the C API delivers them.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "tarnel/channels/binary_messenger.h"
#include "tarnel/engine.h"

namespace tarnel::host {

class EngineMessenger : public channels::BinaryMessenger {
 public:
  // The engine's messenger must outlive this object.
  explicit EngineMessenger(TarnelMessenger* messenger);
  // Removes every channel callback this object installed.
  ~EngineMessenger() override;
  EngineMessenger(const EngineMessenger&) = delete;
  EngineMessenger& operator=(const EngineMessenger&) = delete;

  // When the engine refuses the message, reply runs at once with std::nullopt.
  void send(const std::string& channel, Bytes message, Reply reply) override;
  // A reply the handler drops without calling answers with the empty reply ("not
  // implemented"), so the engine's response handle is always answered exactly once.
  void setHandler(const std::string& channel, Handler handler) override;


 private:
  struct Channel;
  static void onMessage(TarnelMessenger* messenger, const TarnelMessage* message, void* userData);

  TarnelMessenger* messenger_;
  std::map<std::string, std::unique_ptr<Channel>> channels_;
};

}  // namespace tarnel::host
