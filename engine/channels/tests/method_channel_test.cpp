/*
 * Runs method channels over two in-memory messengers, one for the application and one for the
 * native side, that share a task queue. A call is encoded and queued, the other end's handler
 * answers through a MethodResult, and the answer travels back through the same queue. Nothing
 * arrives until a test drains that queue, which lets the tests look at the state before and after
 * delivery. Some tests talk to a messenger directly to put bytes on the channel that a
 * MethodChannel would not send.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "loopback_messenger.h"
#include "tarnel/channels/method_channel.h"

namespace tarnel::channels {
namespace {

using testing::LoopbackMessenger;
using testing::TaskQueue;

// An application end and a native end of the same channel name, joined in memory.
class MethodChannelTest : public ::testing::Test {
 protected:
  // The members are already built when this body runs, so the two ends can be joined here, before
  // a test sends anything.
  MethodChannelTest() { LoopbackMessenger::connect(appSide, nativeSide); }

  // Invokes from `from` and runs the queue until the answer is in.
  MethodResponse invoke(MethodChannel& from, const std::string& method,
                        const EncodableValue& arguments = EncodableValue()) {
    std::optional<MethodResponse> response;
    from.invokeMethod(method, arguments, [&](MethodResponse r) { response = std::move(r); });
    EXPECT_FALSE(response) << "answers must arrive asynchronously";
    queue.runUntilIdle();
    EXPECT_TRUE(response) << "no answer to " << method;
    // The fallback lets a missing answer show up as a failed expectation instead of reading an
    // empty optional.
    return response.value_or(MethodError{"no_answer", std::nullopt, {}});
  }

  // Declared first because both messengers keep a reference to it: it is built before them and
  // destroyed after them.
  TaskQueue queue;
  LoopbackMessenger appSide{queue};
  LoopbackMessenger nativeSide{queue};
  MethodChannel appVpn{appSide, "com.tarnel.mobile/vpn"};
  MethodChannel nativeVpn{nativeSide, "com.tarnel.mobile/vpn"};
  MethodChannel appNav{appSide, "com.tarnel.mobile/nav"};
  MethodChannel nativeNav{nativeSide, "com.tarnel.mobile/nav"};
};

TEST_F(MethodChannelTest, CallsTravelBothWays) {
  std::vector<std::string> seen;
  nativeVpn.setMethodCallHandler([&](const MethodCall& call, std::unique_ptr<MethodResult> result) {
    seen.push_back("native " + call.method);
    result->success(EncodableMap{{"echo", call.arguments}});
  });
  appNav.setMethodCallHandler([&](const MethodCall& call, std::unique_ptr<MethodResult> result) {
    seen.push_back("app " + call.method + " " + *call.arguments.as<std::string>());
    result->success();
  });

  const auto toNative = invoke(appVpn, "status", 42);
  ASSERT_TRUE(std::holds_alternative<MethodSuccess>(toNative));
  EXPECT_EQ(std::get<MethodSuccess>(toNative).value, (EncodableMap{{"echo", 42}}));

  const auto toApp = invoke(nativeNav, "deepLink", "tarnel://connect");
  ASSERT_TRUE(std::holds_alternative<MethodSuccess>(toApp));
  EXPECT_TRUE(std::get<MethodSuccess>(toApp).value.isNull());

  // One shared list records both handlers, so this also proves that each call reached its own
  // channel and end, once and in order.
  EXPECT_EQ(seen, (std::vector<std::string>{"native status", "app deepLink tarnel://connect"}));
}

TEST_F(MethodChannelTest, ErrorAnswerKeepsCodeMessageAndDetails) {
  nativeVpn.setMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodResult> result) {
    result->error("invalid_url", "URL no permitida", EncodableList{1, "x"});
  });
  const auto response = invoke(appVpn, "openURL");
  ASSERT_TRUE(std::holds_alternative<MethodError>(response));
  const auto& error = std::get<MethodError>(response);
  EXPECT_EQ(error.code, "invalid_url");
  EXPECT_EQ(error.message, "URL no permitida");
  EXPECT_EQ(error.details, (EncodableList{1, "x"}));
}

TEST_F(MethodChannelTest, AnswerGivenLaterArrives) {
  std::unique_ptr<MethodResult> kept;
  nativeVpn.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> result) {
    // Taking ownership lets the handler return without answering; had the result been destroyed
    // here, the caller would have been told "not implemented".
    kept = std::move(result);
  });
  std::optional<MethodResponse> response;
  appVpn.invokeMethod("status", {}, [&](MethodResponse r) { response = std::move(r); });
  queue.runUntilIdle();
  ASSERT_TRUE(kept);
  // The queue is empty and the handler has run, yet the caller must still be waiting.
  EXPECT_FALSE(response);

  kept->success("late");
  kept->error("ignored");  // only the first answer counts
  EXPECT_TRUE(kept->answered());
  // Destroying a result that has been answered must not send a second answer.
  kept.reset();
  queue.runUntilIdle();
  ASSERT_TRUE(response && std::holds_alternative<MethodSuccess>(*response));
  EXPECT_EQ(std::get<MethodSuccess>(*response).value, EncodableValue("late"));
}

TEST_F(MethodChannelTest, NotImplementedCases) {
  EXPECT_TRUE(std::holds_alternative<MethodNotImplemented>(invoke(appVpn, "status")))
      << "no handler";

  // The result is destroyed unanswered when the handler returns, and that must still produce an
  // answer, or the caller would wait forever.
  nativeVpn.setMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodResult>) {});
  EXPECT_TRUE(std::holds_alternative<MethodNotImplemented>(invoke(appVpn, "status")))
      << "result dropped unanswered";

  nativeVpn.setMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodResult> result) {
    result->notImplemented();
  });
  EXPECT_TRUE(std::holds_alternative<MethodNotImplemented>(invoke(appVpn, "status")))
      << "answered not implemented";

  nativeVpn.setMethodCallHandler(nullptr);
  EXPECT_TRUE(std::holds_alternative<MethodNotImplemented>(invoke(appVpn, "status")))
      << "handler removed";
}

TEST_F(MethodChannelTest, MessageThatIsNoCallNeverReachesTheHandler) {
  bool reached = false;
  nativeVpn.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> result) {
    reached = true;
    result->success();
  });
  // The outer optional tells whether a reply came at all, the inner one whether it carried bytes.
  // A messenger without a handler replies with nullopt, so a filled inner value shows that the
  // channel itself answered.
  std::optional<std::optional<Bytes>> reply;
  appSide.send("com.tarnel.mobile/vpn", encodeMessage(EncodableList{1, 2}),
               [&](std::optional<Bytes> bytes) { reply = std::move(bytes); });
  queue.runUntilIdle();
  EXPECT_FALSE(reached);
  ASSERT_TRUE(reply);
  ASSERT_TRUE(*reply);
  EXPECT_TRUE(std::holds_alternative<MethodNotImplemented>(decodeEnvelope(**reply)));
}

TEST_F(MethodChannelTest, UndecodableReplyIsADecodeError) {
  // Registers under the channel's name on the messenger itself, bypassing MethodChannel. The bytes
  // start as a success envelope, kind 0, but 9 is no known value tag, so the caller gets an error
  // response rather than an exception.
  nativeSide.setHandler("com.tarnel.mobile/vpn",
                        [](Bytes, BinaryMessenger::Reply reply) { reply(Bytes{0, 9}); });
  const auto response = invoke(appVpn, "status");
  ASSERT_TRUE(std::holds_alternative<MethodError>(response));
  EXPECT_EQ(std::get<MethodError>(response).code, "decode_error");
}

TEST_F(MethodChannelTest, HandlerOutlivesTheChannelObject) {
  {
    // The messenger stores the handler under the channel name, so it must not depend on this
    // object, which is gone before the call is made.
    MethodChannel temporary(nativeSide, "com.tarnel.mobile/vpn");
    temporary.setMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodResult> result) {
      result->success(true);
    });
  }
  const auto response = invoke(appVpn, "status");
  ASSERT_TRUE(std::holds_alternative<MethodSuccess>(response));
  EXPECT_EQ(std::get<MethodSuccess>(response).value, EncodableValue(true));
}

TEST_F(MethodChannelTest, InvokeWithoutResponseHandler) {
  int calls = 0;
  nativeVpn.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> result) {
    ++calls;
    result->success();
  });
  // With no response handler the call must still be delivered, and the answer has nowhere to go.
  appVpn.invokeMethod("status", {}, nullptr);
  queue.runUntilIdle();
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tarnel::channels
