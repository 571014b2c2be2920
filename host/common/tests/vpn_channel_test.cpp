/*
 * Drives the dispatcher directly, without an engine or a channel object, and checks its decoded
 * answers. The fixture's call helper wraps each request, while a recording opener notes the URLs
 * that got past the check. Tests therefore look at two things: what the application is told, and
 * whether the opener or the pending link was touched. State lives in the fixture, so successive
 * calls within a test share it and each test starts afresh.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tarnel/host/vpn_channel.h"

namespace tarnel::host {
namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using channels::MethodError;
using channels::MethodNotImplemented;
using channels::MethodResponse;
using channels::MethodSuccess;

// The dispatcher with a recording opener; each call's answer is decoded as the application
// would see it, and must be given before the handler returns.
class VpnChannelTest : public ::testing::Test {
 protected:
  VpnChannelTest() {
    state.openUrl = [this](const std::string& url) {
      opened.push_back(url);
      // Read at each call, so a test can make the opener fail after the fixture is built.
      return openerSucceeds;
    };
  }

  MethodResponse call(const std::string& method, const EncodableValue& arguments = {}) {
    std::optional<MethodResponse> response;
    // The callback writes to a local by reference, which works because the dispatcher answers
    // before it returns.
    HandleVpnChannelCall({method, arguments},
                         std::make_unique<channels::MethodResult>(
                             [&](std::optional<channels::Bytes> bytes) {
                               EXPECT_FALSE(response) << "answered twice";
                               response = channels::decodeEnvelope(bytes.value());
                             }),
                         state);
    EXPECT_TRUE(response) << method << " not answered before returning";
    // The fallback lets the test go on after a missing answer has already been reported above.
    return response.value_or(MethodNotImplemented{});
  }

  MethodResponse openUrl(const EncodableValue& url) {
    return call("openURL", EncodableMap{{"url", url}});
  }

  // Code, message and null details must all match, so a changed error text fails these tests too.
  static bool isInvalidUrl(const MethodResponse& response) {
    const auto* error = std::get_if<MethodError>(&response);
    return error && error->code == "invalid_url" && error->message == "URL no permitida" &&
           error->details.isNull();
  }

  VpnChannelState state;
  std::vector<std::string> opened;
  bool openerSucceeds = true;
};

TEST_F(VpnChannelTest, OpensAllowedUrlsUnchanged) {
  // A bare "mailto:" passes, as only the prefix is required. Encoded blanks and quotes pass as %20
  // and %22, and so do the raw UTF-8 bytes C3 B1. That literal is split because the "a" after \xB1
  // would otherwise be read as another hex digit.
  const std::vector<std::string> allowed = {
      "https://tarnel.example/privacy?lang=ca#top",
      "http://tarnel.example",
      "mailto:",
      "mailto:help@tarnel.example?subject=Hola%20Tarnel",
      "tarnel://connect",
      "brinx1://back?ok=1",
      "https://[fe80::1]:8443/a%22b",
      "https://ejemplo.example/se\xC3\xB1" "al",
  };
  for (const auto& url : allowed) {
    const auto response = openUrl(url);
    ASSERT_TRUE(std::holds_alternative<MethodSuccess>(response)) << url;
    EXPECT_EQ(std::get<MethodSuccess>(response).value, EncodableValue(true)) << url;
  }
  // Comparing the whole list proves that each URL reached the opener once, in order and byte for
  // byte.
  EXPECT_EQ(opened, allowed);
}

TEST_F(VpnChannelTest, OpenerFailureIsSuccessWithFalse) {
  openerSucceeds = false;
  const auto response = openUrl("brinx1://back");
  ASSERT_TRUE(std::holds_alternative<MethodSuccess>(response));
  EXPECT_EQ(std::get<MethodSuccess>(response).value, EncodableValue(false));

  // An empty function stands for a host that cannot open anything; the answer is the same false.
  state.openUrl = nullptr;
  const auto withoutOpener = openUrl("https://tarnel.example");
  ASSERT_TRUE(std::holds_alternative<MethodSuccess>(withoutOpener));
  EXPECT_EQ(std::get<MethodSuccess>(withoutOpener).value, EncodableValue(false));
}

TEST_F(VpnChannelTest, RefusesUrlsOutsideTheAllowList) {
  // These fail on the prefix alone: other capitals, a leading blank, a missing slash or colon, or
  // a scheme that is not listed.
  const std::vector<std::string> refused = {
      "",
      "HTTPS://tarnel.example",
      " https://tarnel.example",
      "file:///etc/passwd",
      "https:/tarnel.example",
      "mailto",
      "javascript:alert(1)",
      "brinx1:/x",
  };
  for (const auto& url : refused) EXPECT_TRUE(isInvalidUrl(openUrl(url))) << url;
  EXPECT_TRUE(opened.empty());
}

// Text that could change what the opening handler does rather than which address it opens.
TEST_F(VpnChannelTest, RefusesUrlsWithCharactersThatCouldEscapeTheUrl) {
  // Each entry but the plain blank ones carries a different forbidden character behind an allowed
  // prefix. The explicit length 20 keeps the zero byte: 18 characters up to the slash, then the
  // zero and "b". Without it the text would end at the zero and be allowed.
  const std::vector<std::string> refused = {
      "https://a.example/ b",
      "tarnel://connect\" --evil",
      "brinx1://x'y",
      "https://a.example/`id`",
      "https://a.example/\t",
      "https://a.example/\r\nX: y",
      std::string("https://a.example/\0b", 20),
      "https://a.example/\x7F",
      "https://a.example/<script>",
      "https://a.example\\..\\b",
      "https://a.example/^",
      "https://a.example/{x}",
      "https://a.example/a|b",
      "https://a.example/ ",
  };
  for (const auto& url : refused) {
    // Asked directly as well as through the channel, so a refusal is tied to the check itself and
    // not to the argument parsing.
    EXPECT_FALSE(IsAllowedUrl(url)) << url;
    EXPECT_TRUE(isInvalidUrl(openUrl(url))) << url;
  }
  EXPECT_TRUE(opened.empty());
}

TEST_F(VpnChannelTest, RefusesMalformedArguments) {
  // Covers no arguments, a URL outside a map, a map without the exact key "url", and values under
  // that key that are not text.
  const std::vector<EncodableValue> arguments = {
      EncodableValue(),
      "https://tarnel.example",
      EncodableList{"https://tarnel.example"},
      EncodableMap{},
      EncodableMap{{"URL", "https://tarnel.example"}},
      EncodableMap{{"url", 42}},
      EncodableMap{{"url", EncodableValue()}},
      EncodableMap{{"url", EncodableList{"https://tarnel.example"}}},
  };
  for (const auto& argument : arguments) {
    // Prints the index of the held type to help find the failing entry.
    EXPECT_TRUE(isInvalidUrl(call("openURL", argument))) << argument.index();
  }
  EXPECT_TRUE(opened.empty());
}

TEST_F(VpnChannelTest, PendingDeepLinkIsHandedOutOnce) {
  state.pendingLink = "tarnel://connect?callback=brinx1%3A%2F%2Fback";
  const auto first = call("pendingDeepLink");
  ASSERT_TRUE(std::holds_alternative<MethodSuccess>(first));
  EXPECT_EQ(std::get<MethodSuccess>(first).value,
            EncodableValue("tarnel://connect?callback=brinx1%3A%2F%2Fback"));
  // The link must leave the shared state with the first answer, since nothing else marks it as
  // handed out.
  EXPECT_TRUE(state.pendingLink.empty());

  // An argument makes no difference here, and the second answer is a success holding null, not an
  // error.
  const auto second = call("pendingDeepLink", "ignored");
  ASSERT_TRUE(std::holds_alternative<MethodSuccess>(second));
  EXPECT_TRUE(std::get<MethodSuccess>(second).value.isNull());
}

TEST_F(VpnChannelTest, StatusIsTheFixedMap) {
  const EncodableValue expected =
      EncodableMap{{"connected", false}, {"status", "disconnected"}, {"meshIP", "-"}};
  // Run with and without arguments, because the status does not depend on them.
  for (const auto& argument : {EncodableValue(), EncodableValue(EncodableMap{{"x", 1}})}) {
    const auto response = call("status", argument);
    ASSERT_TRUE(std::holds_alternative<MethodSuccess>(response));
    EXPECT_EQ(std::get<MethodSuccess>(response).value, expected);
  }
}

TEST_F(VpnChannelTest, OtherMethodsAreNotImplemented) {
  // A link is set so that a near match such as "pendingDeepLinks" would be noticed by using it up.
  state.pendingLink = "tarnel://x";
  // Names must match exactly: other capitals, a trailing blank or an extra letter make a different
  // method.
  for (const char* method :
       {"connect", "disconnect", "reset", "", "Status", "status ", "openurl", "pendingDeepLinks"}) {
    EXPECT_TRUE(std::holds_alternative<MethodNotImplemented>(call(method))) << method;
  }
  EXPECT_EQ(state.pendingLink, "tarnel://x");
  EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace tarnel::host
