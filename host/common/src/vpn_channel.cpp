/*
 * Answers the VPN channel's calls by method name, with one helper each for opening a URL and
 * handing out the deep link. Each path gives its result a single answer before returning. The
 * caller's VpnChannelState is the only state: it supplies the opener and loses its link when that
 * is handed out.
 */
#include "tarnel/host/vpn_channel.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tarnel::host {
namespace {

using channels::EncodableMap;
using channels::EncodableValue;

constexpr std::array<std::string_view, 5> kAllowedPrefixes = {
    "https://", "http://", "mailto:", "tarnel://", "brinx1://"};

// The URL is handed to the system's opener as one text; these characters are the ones that
// could end or quote it on the handler's command line, or that no valid URL holds unencoded.
bool isRefusedCharacter(unsigned char c) {
  if (c < 0x20 || c == 0x7F) return true;
  constexpr std::string_view refused = " \"'`<>\\^{}|";
  return refused.find(static_cast<char>(c)) != std::string_view::npos;
}

// A missing map, a missing "url" key and a value that is not text all give the empty text, which
// openUrl refuses like a forbidden URL.
std::string urlArgument(const EncodableValue& arguments) {
  const auto* map = arguments.as<EncodableMap>();
  if (!map) return std::string();
  const auto it = map->find(EncodableValue("url"));
  if (it == map->end()) return std::string();
  const auto* url = it->second.as<std::string>();
  return url ? *url : std::string();
}

void openUrl(const EncodableValue& arguments, channels::MethodResult& result,
             VpnChannelState& state) {
  const std::string url = urlArgument(arguments);
  if (url.empty() || !IsAllowedUrl(url)) {
    result.error("invalid_url", "URL no permitida", EncodableValue());
    return;
  }
  // Without an opener, or when it fails, the call still succeeds and carries false; errors are
  // kept for refused URLs.
  result.success(state.openUrl ? state.openUrl(url) : false);
}

void pendingDeepLink(channels::MethodResult& result, VpnChannelState& state) {
  if (state.pendingLink.empty()) {
    result.success(EncodableValue());
    return;
  }
  std::string link = std::move(state.pendingLink);
  // A moved-from string has no guaranteed content, so it is cleared explicitly. This happens
  // before the answer, so a call made during it already finds no link.
  state.pendingLink.clear();
  result.success(EncodableValue(std::move(link)));
}

}  // namespace

bool IsAllowedUrl(std::string_view url) {
  const bool prefixed = std::ranges::any_of(
      kAllowedPrefixes, [url](std::string_view prefix) { return url.starts_with(prefix); });
  // Bytes from 0x80 up pass, so unencoded UTF-8 text in a URL is accepted.
  return prefixed && std::ranges::none_of(url, [](char c) {
           return isRefusedCharacter(static_cast<unsigned char>(c));
         });
}

void HandleVpnChannelCall(const channels::MethodCall& call,
                          std::unique_ptr<channels::MethodResult> result, VpnChannelState& state) {
  if (call.method == "openURL") {
    openUrl(call.arguments, *result, state);
  } else if (call.method == "pendingDeepLink") {
    pendingDeepLink(*result, state);
  } else if (call.method == "status") {
    result->success(EncodableMap{
        {"connected", false}, {"status", "disconnected"}, {"meshIP", "-"}});
  } else {
    result->notImplemented();
  }
}

}  // namespace tarnel::host
