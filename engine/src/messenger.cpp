/*
 * Carries messages between application and host as tasks on the event loop of context_'s thread. A
 * send() passes the hold, then reaches the host's callback with an open handle; respond() closes
 * the handle and posts the answer back. sendToApplication() runs the application's handler and
 * posts its answer to the host. unanswered_ follows each send() until its reply has run, which is
 * what finishUnanswered() waits for. Counts and maps have no lock, so calls must not come from
 * several threads at once.
 */
#include "messenger.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <utility>

namespace tarnel::engine {

Messenger::~Messenger() = default;

void Messenger::post(std::function<void()> task) {
  QMetaObject::invokeMethod(&context_, std::move(task), Qt::QueuedConnection);
}

void Messenger::send(const std::string& channel, Bytes message, Reply reply) {
  // Counted here and not at delivery, so that finishUnanswered() also waits for messages still in
  // the queue.
  ++unanswered_;
  // Counted as answered only after the application's reply has run, so that what it sends
  // from there is counted before this one is let go.
  reply = [this, reply = std::move(reply)](std::optional<Bytes> answer) {
    if (reply) reply(std::move(answer));
    settled();
  };
  post([this, channel, message = std::move(message), reply = std::move(reply)]() mutable {
    // The hold is checked when the task runs, so a message sent just before a hold began waits as
    // well.
    deliverOrHold([this, channel, message = std::move(message), reply = std::move(reply)]() mutable {
      deliverToHost(channel, std::move(message), std::move(reply));
    });
  });
}

void Messenger::deliverOrHold(std::function<void()> delivery) {
  if (held_)
    heldDeliveries_.push_back(std::move(delivery));
  else
    delivery();
}

void Messenger::holdHostDeliveries(std::chrono::milliseconds atMost) {
  held_ = true;
  // A view that never draws must not keep the host from ever hearing the application.
  QTimer::singleShot(atMost, &context_, [this] { releaseHostDeliveries(); });
}

void Messenger::releaseHostDeliveries() {
  // The timer may fire after an earlier release; it then finds nothing to do.
  if (!held_) return;
  // Cleared before the loop, which runs over a list already swapped out: a hold begun by one of
  // the deliveries collects into a fresh list.
  held_ = false;
  // Called from the event loop; delivered at once so that they stay ahead of later messages.
  for (auto& delivery : std::exchange(heldDeliveries_, {})) delivery();
}

void Messenger::settled() {
  // If the last reply sends another message, the count goes 1, 2, 1 and the loop keeps running.
  if (--unanswered_ == 0 && finishing_ != nullptr) finishing_->quit();
}

void Messenger::finishUnanswered(std::chrono::milliseconds atMost) {
  // No first frame is coming any more.
  releaseHostDeliveries();
  // With nothing open, no settled() would come to quit the loop, and it would last the full
  // atMost.
  if (unanswered_ == 0) return;
  QEventLoop loop;
  finishing_ = &loop;
  QTimer::singleShot(atMost, &loop, &QEventLoop::quit);
  loop.exec();
  // The loop lives on this stack frame; a reply that comes later must not find a pointer to it.
  finishing_ = nullptr;
}

void Messenger::deliverToHost(const std::string& channel, Bytes message, Reply reply) {
  const auto found = hostCallbacks_.find(channel);
  if (found == hostCallbacks_.end()) {
    // Answered at once, so that the message does not stay counted as open.
    if (reply) reply(std::nullopt);
    return;
  }
  // A copy, because the callback may replace or remove its own registration while it runs.
  const HostCallback target = found->second;

  auto owned = std::make_unique<TarnelResponseHandle>();
  TarnelResponseHandle* handle = owned.get();
  // The reply reaches the application from the event loop, like every other delivery.
  QPointer<QObject> alive(&context_);
  owned->reply = [this, alive, reply = std::move(reply)](std::optional<Bytes> answer) mutable {
    if (!alive) return;
    post([reply = std::move(reply), answer = std::move(answer)]() mutable {
      reply(std::move(answer));
    });
  };
  // Stored before the callback is called, since the host may respond from inside it.
  openResponses_.emplace(handle, std::move(owned));

  TarnelMessage delivered{};
  delivered.struct_size = sizeof(TarnelMessage);
  // The channel and message pointers hold only during the callback; the host must copy what it
  // needs longer.
  delivered.channel = channel.c_str();
  delivered.message = message.data();
  delivered.message_size = message.size();
  delivered.response_handle = handle;
  target.callback(this->handle(), &delivered, target.userData);
}

void Messenger::setHandler(const std::string& channel, Handler handler) {
  if (handler)
    applicationHandlers_[channel] = std::move(handler);
  else
    applicationHandlers_.erase(channel);
}

void Messenger::setHostCallback(const std::string& channel, TarnelMessageCallback callback,
                                void* userData) {
  if (callback)
    hostCallbacks_[channel] = HostCallback{callback, userData};
  else
    hostCallbacks_.erase(channel);
}

bool Messenger::respond(TarnelResponseHandle* handle, const std::uint8_t* data,
                        std::size_t size) {
  if (data == nullptr && size != 0) return false;
  const auto found = openResponses_.find(handle);
  if (found == openResponses_.end()) return false;
  // Taken out of the map before the reply runs, so a second answer to the same handle finds
  // nothing and returns false.
  const std::unique_ptr<TarnelResponseHandle> owned = std::move(found->second);
  openResponses_.erase(found);
  // An empty answer and "no handler" look the same to the application.
  if (size == 0)
    owned->reply(std::nullopt);
  else
    owned->reply(Bytes(data, data + size));
  return true;
}

void Messenger::sendToApplication(const std::string& channel, Bytes message,
                                  TarnelReplyCallback reply, void* userData) {
  post([this, channel, message = std::move(message), reply, userData]() mutable {
    const auto deliverReply = [reply, userData](const std::optional<Bytes>& answer) {
      if (!reply) return;
      if (answer && !answer->empty())
        reply(answer->data(), answer->size(), userData);
      else
        reply(nullptr, 0, userData);
    };
    // Looked up at delivery: a handler set after the host's call but before this task runs still
    // gets the message.
    const auto found = applicationHandlers_.find(channel);
    if (found == applicationHandlers_.end()) {
      deliverReply(std::nullopt);
      return;
    }
    // A copy, so that the handler can unset itself while running.
    const Handler handler = found->second;
    QPointer<QObject> alive(&context_);
    handler(std::move(message), [this, alive, deliverReply](std::optional<Bytes> answer) {
      if (!alive) return;
      post([deliverReply, answer = std::move(answer)] { deliverReply(answer); });
    });
  });
}

}  // namespace tarnel::engine
