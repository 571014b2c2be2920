/*
 * Runs the adapter against an in-memory engine by defining the C messenger functions it calls.
 * Application messages enter through deliver, pass the installed callback and come back as entries
 * in responses. Host messages end in sent, from where a test plays the application's answer by
 * calling the recorded reply. The fixture owns the engine and each test creates its adapter
 * locally, so the engine outlives it, as the adapter requires.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "tarnel/channels/method_channel.h"
#include "tarnel/host/engine_messenger.h"
#include "tarnel/host/vpn_channel.h"

// A stand-in for the engine's C messenger: it records what the adapter installs and answers,
// and lets the test play the application side.
struct TarnelResponseHandle {
  int id;
};

struct TarnelMessenger {
  struct Callback {
    TarnelMessageCallback function;
    void* userData;
  };
  struct Sent {
    std::string channel;
    tarnel::channels::Bytes message;
    TarnelReplyCallback reply;
    void* userData;
  };

  std::map<std::string, Callback> callbacks;
  // Held by pointer so that a handle's address stays valid while the vector grows, since a late
  // reply still uses it.
  std::vector<std::unique_ptr<TarnelResponseHandle>> handles;
  // Keeps a list per handle, so that a second answer shows up instead of overwriting the first.
  std::map<int, std::vector<std::optional<tarnel::channels::Bytes>>> responses;  // by handle
  std::vector<Sent> sent;
  // Set to false, it makes the engine refuse messages from the host.
  bool acceptSends = true;

  // Delivers a message as the engine would and returns the handle's id.
  int deliver(const std::string& channel, const tarnel::channels::Bytes& message) {
    // The id is the count before the insertion, so the first handle gets 0, the next 1.
    handles.push_back(std::make_unique<TarnelResponseHandle>(
        TarnelResponseHandle{static_cast<int>(handles.size())}));
    // The message struct and its bytes are only borrowed for the callback, so the adapter has to
    // copy what it hands to a handler.
    const TarnelMessage m{sizeof(TarnelMessage), channel.c_str(), message.data(), message.size(),
                          handles.back().get()};
    const auto it = callbacks.find(channel);
    // Without a callback the message is dropped and its handle gets no entry in responses.
    if (it != callbacks.end()) it->second.function(this, &m, it->second.userData);
    return handles.back()->id;
  }
};

extern "C" {

void tarnel_messenger_set_callback(TarnelMessenger* messenger, const char* channel,
                                   TarnelMessageCallback callback, void* user_data) {
  if (callback) {
    messenger->callbacks[channel] = {callback, user_data};
  } else {
    // Clearing erases the entry, so callbacks lists exactly the channels that are installed now.
    messenger->callbacks.erase(channel);
  }
}

bool tarnel_messenger_send_response(TarnelMessenger* messenger, TarnelResponseHandle* handle,
                                    const uint8_t* data, size_t size) {
  // Null data is recorded as std::nullopt, which keeps the empty reply apart from real bytes.
  messenger->responses[handle->id].push_back(
      data ? std::optional(tarnel::channels::Bytes(data, data + size)) : std::nullopt);
  return true;
}

bool tarnel_messenger_send(TarnelMessenger* messenger, const char* channel,
                           const uint8_t* message, size_t message_size, TarnelReplyCallback reply,
                           void* user_data) {
  // A refused message is not recorded and its reply is not called, so user_data stays with the
  // adapter.
  if (!messenger->acceptSends) return false;
  messenger->sent.push_back(
      {channel, tarnel::channels::Bytes(message, message + message_size), reply, user_data});
  return true;
}

}  // extern "C"

namespace tarnel::host {
namespace {

using channels::Bytes;
using channels::EncodableValue;
using channels::MethodResponse;

class EngineMessengerTest : public ::testing::Test {
 protected:
  // The one answer given to the handle, decoded.
  MethodResponse answerTo(int handle) {
    // Indexing creates an empty list for an unanswered handle, so the size check below reports a
    // failure instead of a lookup throwing.
    const auto& answers = engine.responses[handle];
    EXPECT_EQ(answers.size(), 1u) << "handle " << handle << " must be answered exactly once";
    if (answers.empty() || !answers.front()) return channels::MethodNotImplemented{};
    return channels::decodeEnvelope(*answers.front());
  }

  TarnelMessenger engine;
};

// Takes whole calls through adapter, method channel and dispatcher: one with a value, one unknown
// method and one lone byte, the last two ending in the empty reply.
TEST_F(EngineMessengerTest, DispatcherAnswersThroughTheEngine) {
  EngineMessenger messenger(&engine);
  VpnChannelState state{"tarnel://connect", nullptr};
  channels::MethodChannel channel(messenger, kVpnChannelName);
  channel.setMethodCallHandler(
      [&state](const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> result) {
        HandleVpnChannelCall(call, std::move(result), state);
      });

  const int first = engine.deliver(kVpnChannelName, channels::encodeMethodCall({"pendingDeepLink", {}}));
  const auto link = answerTo(first);
  ASSERT_TRUE(std::holds_alternative<channels::MethodSuccess>(link));
  EXPECT_EQ(std::get<channels::MethodSuccess>(link).value, EncodableValue("tarnel://connect"));

  const int reset = engine.deliver(kVpnChannelName, channels::encodeMethodCall({"reset", {}}));
  EXPECT_TRUE(std::holds_alternative<channels::MethodNotImplemented>(answerTo(reset)));

  const int garbage = engine.deliver(kVpnChannelName, Bytes{0xFF});
  EXPECT_TRUE(std::holds_alternative<channels::MethodNotImplemented>(answerTo(garbage)));
}

TEST_F(EngineMessengerTest, EveryHandleIsAnsweredOnce) {
  EngineMessenger messenger(&engine);
  channels::BinaryMessenger::Reply kept;
  // The handler's return destroys the last copy of the reply, and that sends the empty answer.
  messenger.setHandler("dropped", [](Bytes, channels::BinaryMessenger::Reply) {});
  // The adapter catches the exception, and unwinding drops the reply, so the handle is still
  // answered.
  messenger.setHandler("throws", [](Bytes, channels::BinaryMessenger::Reply) {
    throw std::runtime_error("handler failed");
  });
  // The first reply uses up the handle; the second finds none and does nothing.
  messenger.setHandler("twice", [](Bytes message, channels::BinaryMessenger::Reply reply) {
    reply(message);
    reply(Bytes{1});
  });
  // Moving the reply out keeps its pending response alive after the handler returns, so nothing is
  // answered yet.
  messenger.setHandler("later", [&kept](Bytes, channels::BinaryMessenger::Reply reply) {
    kept = std::move(reply);
  });

  for (const char* channel : {"dropped", "throws"}) {
    EXPECT_TRUE(std::holds_alternative<channels::MethodNotImplemented>(
        answerTo(engine.deliver(channel, channels::encodeMethodCall({"m", {}})))))
        << channel;
  }
  // The message is itself a success envelope, so the echoed bytes can be decoded as an answer.
  const int twice = engine.deliver("twice", channels::encodeSuccessEnvelope(7));
  const auto echoed = answerTo(twice);
  ASSERT_TRUE(std::holds_alternative<channels::MethodSuccess>(echoed));
  EXPECT_EQ(std::get<channels::MethodSuccess>(echoed).value, EncodableValue(7));

  const int later = engine.deliver("later", Bytes{});
  EXPECT_TRUE(engine.responses[later].empty());
  kept(channels::encodeSuccessEnvelope("done"));
  const auto done = answerTo(later);
  ASSERT_TRUE(std::holds_alternative<channels::MethodSuccess>(done));
  EXPECT_EQ(std::get<channels::MethodSuccess>(done).value, EncodableValue("done"));
}

TEST_F(EngineMessengerTest, HandlersAreRemovedWhenClearedAndOnDestruction) {
  {
    EngineMessenger messenger(&engine);
    const auto handler = [](Bytes, channels::BinaryMessenger::Reply reply) { reply(Bytes{}); };
    messenger.setHandler("a", handler);
    messenger.setHandler("b", handler);
    // Clearing "a" must remove only its own callback. The destructor then has just "b" left to
    // remove.
    messenger.setHandler("a", nullptr);
    EXPECT_EQ(engine.callbacks.count("a"), 0u);
    EXPECT_EQ(engine.callbacks.count("b"), 1u);
  }
  EXPECT_TRUE(engine.callbacks.empty());
}

TEST_F(EngineMessengerTest, HandlerMayReplaceItselfWhileRunning) {
  EngineMessenger messenger(&engine);
  int runs = 0;
  messenger.setHandler("c", [&](Bytes, channels::BinaryMessenger::Reply reply) {
    ++runs;
    messenger.setHandler("c", nullptr);  // destroys the stored handler, not this running copy
    reply(Bytes{});
  });
  engine.deliver("c", Bytes{});
  // The first run removed the callback, so this delivery reaches no handler and the count stays at
  // 1.
  engine.deliver("c", Bytes{});
  EXPECT_EQ(runs, 1);
}

TEST_F(EngineMessengerTest, SendPassesRepliesBack) {
  EngineMessenger messenger(&engine);
  std::vector<std::optional<Bytes>> replies;
  const auto record = [&](std::optional<Bytes> reply) { replies.push_back(std::move(reply)); };

  messenger.send("com.tarnel.mobile/nav", Bytes{1, 2}, record);
  messenger.send("com.tarnel.mobile/nav", Bytes{3}, record);
  // Without a reply the adapter passes a null callback, so the engine has nothing to call back.
  messenger.send("com.tarnel.mobile/nav", Bytes{4}, nullptr);
  ASSERT_EQ(engine.sent.size(), 3u);
  EXPECT_EQ(engine.sent[0].message, (Bytes{1, 2}));
  EXPECT_EQ(engine.sent[2].reply, nullptr);
  // An accepted message alone must not run its reply.
  EXPECT_TRUE(replies.empty());

  const std::uint8_t answer[] = {0, 0};
  // Each recorded userData is a heap-allocated reply that is freed by this call, so it may be used
  // only once.
  engine.sent[0].reply(answer, sizeof answer, engine.sent[0].userData);
  engine.sent[1].reply(nullptr, 0, engine.sent[1].userData);
  engine.acceptSends = false;
  messenger.send("com.tarnel.mobile/nav", Bytes{5}, record);

  // In order: the two bytes of the first answer, the null answer to the second message, and the
  // refused fourth one. The third had no reply and adds nothing.
  EXPECT_EQ(replies, (std::vector<std::optional<Bytes>>{Bytes{0, 0}, std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace tarnel::host
