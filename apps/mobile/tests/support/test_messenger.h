// An in-memory messenger for tests on a real Qt event loop: app() is the application's end
// (what the controller is given), native() the platform's end, where a test registers its own
// handlers with tarnel::channels::MethodChannel. Messages and replies are delivered later on
// the event loop, as the engine's messenger does.
#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <map>
#include <string>
#include <utility>

#include "tarnel/channels/binary_messenger.h"

namespace tarnel::testing {

class TestMessenger {
 public:
  TestMessenger() {
    app_.peer_ = &native_;
    native_.peer_ = &app_;
  }

  channels::BinaryMessenger& app() { return app_; }
  channels::BinaryMessenger& native() { return native_; }

 private:
  class End : public channels::BinaryMessenger {
   public:
    void send(const std::string& channel, Bytes message, Reply reply) override {
      later([peer = peer_, channel, message = std::move(message), reply = std::move(reply)]() mutable {
        peer->deliver(channel, std::move(message), std::move(reply));
      });
    }
    void setHandler(const std::string& channel, Handler handler) override {
      if (handler) {
        handlers_[channel] = std::move(handler);
      } else {
        handlers_.erase(channel);
      }
    }

    End* peer_ = nullptr;

   private:
    static void later(std::function<void()> task) {
      QTimer::singleShot(0, QCoreApplication::instance(), std::move(task));
    }
    void deliver(const std::string& channel, Bytes message, Reply reply) {
      Reply answer = [reply = std::move(reply)](std::optional<Bytes> bytes) {
        if (reply) later([reply, bytes = std::move(bytes)] { reply(bytes); });
      };
      const auto it = handlers_.find(channel);
      if (it == handlers_.end()) {
        answer(std::nullopt);
        return;
      }
      it->second(std::move(message), std::move(answer));
    }

    std::map<std::string, Handler> handlers_;
  };

  End app_;
  End native_;
};

}  // namespace tarnel::testing
