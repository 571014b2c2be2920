// Two BinaryMessenger ends joined in memory, with a task queue standing in for the event loop:
// everything a messenger delivers "later" runs when the test drains the queue.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "tarnel/channels/binary_messenger.h"

namespace tarnel::channels::testing {

class TaskQueue {
 public:
  void post(std::function<void()> task) { tasks_.push_back(std::move(task)); }
  // Also runs what the tasks themselves post, so one call carries a message through delivery and
  // reply. Tasks that kept posting would keep it from returning.
  void runUntilIdle() {
    while (!tasks_.empty()) {
      auto task = std::move(tasks_.front());
      // Removed before it runs, so a task that drains the queue itself would not run twice.
      tasks_.pop_front();
      task();
    }
  }

 private:
  std::deque<std::function<void()>> tasks_;
};

class LoopbackMessenger : public BinaryMessenger {
 public:
  explicit LoopbackMessenger(TaskQueue& queue) : queue_(queue) {}

  // Has to happen before the queue runs a sent message, since peer_ is null until then. Both ends
  // must outlive the queued tasks, which hold plain pointers to them.
  static void connect(LoopbackMessenger& a, LoopbackMessenger& b) {
    a.peer_ = &b;
    b.peer_ = &a;
  }

  void send(const std::string& channel, Bytes message, Reply reply) override {
    queue_.post([this, channel, message = std::move(message), reply = std::move(reply)]() mutable {
      peer_->deliver(channel, std::move(message), std::move(reply));
    });
  }

  void setHandler(const std::string& channel, Handler handler) override {
    if (handler) {
      handlers_[channel] = std::move(handler);
    } else {
      handlers_.erase(channel);
    }
  }

 private:
  void deliver(const std::string& channel, Bytes message, Reply reply) {
    // Queues the reply instead of calling it, so the sender never hears back from inside the
    // handler. A null reply is dropped here.
    auto answer = [this, reply = std::move(reply)](std::optional<Bytes> bytes) {
      if (reply) queue_.post([reply, bytes = std::move(bytes)] { reply(bytes); });
    };
    auto it = handlers_.find(channel);
    if (it == handlers_.end()) {
      answer(std::nullopt);
      return;
    }
    it->second(std::move(message), answer);
  }

  TaskQueue& queue_;
  LoopbackMessenger* peer_ = nullptr;
  std::map<std::string, Handler> handlers_;
};

}  // namespace tarnel::channels::testing
