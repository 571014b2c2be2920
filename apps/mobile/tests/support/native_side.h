// The native side of "com.tarnel.mobile/vpn" as a test scripts it: each method answers with a
// fixed response, and every call is recorded.
#pragma once

#include <QStringList>
#include <map>
#include <string>

#include "support/test_messenger.h"
#include "controller/home_controller.h"
#include "core/native_channel.h"
#include "tarnel/channels/method_channel.h"

namespace tarnel::testing {

// The handler registered in the constructor captures this, so the object must stay alive and at
// the same address for as long as calls can reach the channel.
class NativeSide {
 public:
  explicit NativeSide(TestMessenger& messenger) : channel_(messenger.native(), kVpnChannel) {
    channel_.setMethodCallHandler(
        [this](const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> result) {
          // Recorded before the answer is looked up, so a method that has no scripted answer still
          // shows in calls.
          calls << QString::fromStdString(call.method);
          if (call.method == "openURL") {
            if (const auto* url = mapEntry(call.arguments, "url")) opened << textForm(*url);
          }
          const auto it = answers.find(call.method);
          // A method without an entry gets the same reply as one scripted as not implemented, so a
          // test lists just the methods it cares about.
          if (it == answers.end()) return result->notImplemented();
          std::visit(
              [&result](const auto& answer) {
                using T = std::decay_t<decltype(answer)>;
                if constexpr (std::is_same_v<T, channels::MethodSuccess>) {
                  result->success(answer.value);
                } else if constexpr (std::is_same_v<T, channels::MethodError>) {
                  result->error(answer.code, answer.message, answer.details);
                } else {
                  result->notImplemented();
                }
              },
              it->second);
        });
  }

  // Read on each call and not consumed: an entry answers every later call of that method until the
  // test replaces it.
  std::map<std::string, channels::MethodResponse> answers;
  QStringList calls;
  QStringList opened;

 private:
  // Declared last, so the containers its handler uses are constructed before it and destroyed
  // after it.
  channels::MethodChannel channel_;
};

}  // namespace tarnel::testing
