// Both ends of every channel: the application's side (a BinaryMessenger) and the host's side
// (the C callbacks of engine.h). Every message and every reply is delivered from the event
// loop, never from inside the call that sent it, so neither side is re-entered.
#pragma once

#include <QEventLoop>
#include <QObject>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tarnel/channels/binary_messenger.h"
#include "tarnel/engine.h"

// The host's one-shot handle for answering a message of the application.
struct TarnelResponseHandle {
  tarnel::channels::BinaryMessenger::Reply reply;
};

namespace tarnel::engine {

class Messenger final : public channels::BinaryMessenger {
 public:
  Messenger() = default;
  Messenger(const Messenger&) = delete;
  Messenger& operator=(const Messenger&) = delete;
  ~Messenger() override;

  // The application's side.
  void send(const std::string& channel, Bytes message, Reply reply) override;
  void setHandler(const std::string& channel, Handler handler) override;

  // The host's side.
  void setHostCallback(const std::string& channel, TarnelMessageCallback callback,
                       void* userData);
  bool respond(TarnelResponseHandle* handle, const std::uint8_t* data, std::size_t size);
  void sendToApplication(const std::string& channel, Bytes message, TarnelReplyCallback reply,
                         void* userData);

  // While held, the application's messages to the host wait, in order, so that the host's
  // work for them (storage, system calls) does not delay the first frame of a shown view.
  void holdHostDeliveries(std::chrono::milliseconds atMost);
  void releaseHostDeliveries();

  // After the last window closed: runs the event loop until every message the application
  // has sent to the host is answered and the application has taken the answer (and whatever
  // it sent on taking it), for at most `atMost`. A sign-out's deletion of the stored session
  // must not be dropped because the user closed the window at once.
  void finishUnanswered(std::chrono::milliseconds atMost);

  TarnelMessenger* handle() { return reinterpret_cast<TarnelMessenger*>(this); }
  static Messenger* from(TarnelMessenger* handle) { return reinterpret_cast<Messenger*>(handle); }

 private:
  struct HostCallback {
    TarnelMessageCallback callback = nullptr;
    void* userData = nullptr;
  };

  void post(std::function<void()> task);
  void deliverToHost(const std::string& channel, Bytes message, Reply reply);
  void deliverOrHold(std::function<void()> delivery);
  void settled();

  // Queued tasks run in this object's thread and die with it.
  QObject context_;
  bool held_ = false;
  std::vector<std::function<void()>> heldDeliveries_;
  // The application's messages sent and not yet answered to it.
  int unanswered_ = 0;
  QEventLoop* finishing_ = nullptr;
  std::map<std::string, Handler> applicationHandlers_;
  std::map<std::string, HostCallback> hostCallbacks_;
  // Handles the host has not answered yet; released with the messenger.
  std::map<TarnelResponseHandle*, std::unique_ptr<TarnelResponseHandle>> openResponses_;
};

}  // namespace tarnel::engine
