// The messenger's finish after the last window closed: what the application has sent to the
// host is answered before the process goes on to exit, for at most the given limit.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <string>
#include <vector>

#include "messenger.h"

namespace {

using namespace std::chrono_literals;
using tarnel::engine::Messenger;
using Bytes = Messenger::Bytes;

Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The host's side of "test/host": answers every message with itself, `delay` later (never
// when negative).
struct LateHost {
  Messenger& messenger;
  std::chrono::milliseconds delay;
  std::vector<std::string> seen;

  void install() {
    messenger.setHostCallback(
        "test/host",
        [](TarnelMessenger*, const TarnelMessage* message, void* data) {
          auto* host = static_cast<LateHost*>(data);
          std::string text(message->message, message->message + message->message_size);
          host->seen.push_back(text);
          if (host->delay < 0ms) return;
          TarnelResponseHandle* handle = message->response_handle;
          QTimer::singleShot(host->delay, [host, handle, text] {
            host->messenger.respond(handle, reinterpret_cast<const std::uint8_t*>(text.data()),
                                    text.size());
          });
        },
        this);
  }
};

std::chrono::milliseconds finishTimed(Messenger& messenger, std::chrono::milliseconds limit) {
  QElapsedTimer elapsed;
  elapsed.start();
  messenger.finishUnanswered(limit);
  return std::chrono::milliseconds(elapsed.elapsed());
}

TEST(MessengerFinish, WaitsForTheAnswersAndWhatTheyStart) {
  struct Case {
    const char* name;
    bool held;   // sent before a first frame that never comes
    bool reply;  // the application waits for the answer (else: sent without a reply)
  };
  for (const Case c : {Case{"answered", false, true}, Case{"held for the first frame", true, true},
                       Case{"sent without a reply", false, false}}) {
    SCOPED_TRACE(c.name);
    Messenger messenger;
    LateHost host{messenger, 100ms, {}};
    host.install();
    if (c.held) messenger.holdHostDeliveries(20s);
    std::vector<std::string> answers;
    // A read whose answer starts a write, as a sign-out's change of the stored sessions does.
    Messenger::Reply reply;
    if (c.reply) {
      reply = [&](std::optional<Bytes> answer) {
        answers.emplace_back(answer->begin(), answer->end());
        messenger.send("test/host", bytes("write"), [&](std::optional<Bytes> second) {
          answers.emplace_back(second->begin(), second->end());
        });
      };
    }
    messenger.send("test/host", bytes("read"), reply);
    EXPECT_LT(finishTimed(messenger, 20s), 10s);
    EXPECT_EQ(host.seen, c.reply ? (std::vector<std::string>{"read", "write"})
                                 : std::vector<std::string>{"read"});
    EXPECT_EQ(answers, c.reply ? (std::vector<std::string>{"read", "write"})
                               : std::vector<std::string>{});
  }
}

TEST(MessengerFinish, EndsAtOnceWithNothingUnanswered) {
  Messenger messenger;
  LateHost host{messenger, 0ms, {}};
  host.install();
  bool answered = false;
  messenger.send("test/host", bytes("read"), [&](std::optional<Bytes>) { answered = true; });
  messenger.send("test/nobody", bytes("read"), {});
  EXPECT_LT(finishTimed(messenger, 20s), 10s);
  EXPECT_TRUE(answered);
  EXPECT_LT(finishTimed(messenger, 20s), 100ms);  // nothing left: no wait at all
}

TEST(MessengerFinish, AHostThatNeverAnswersHoldsTheExitOnlyUpToTheLimit) {
  Messenger messenger;
  LateHost host{messenger, -1ms, {}};
  host.install();
  messenger.send("test/host", bytes("write"), {});
  const auto took = finishTimed(messenger, 300ms);
  EXPECT_EQ(host.seen, std::vector<std::string>{"write"});
  EXPECT_GE(took, 290ms);
  EXPECT_LT(took, 10s);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
