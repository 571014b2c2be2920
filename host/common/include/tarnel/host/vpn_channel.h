// The hosts' side of the application's VPN channel. No VPN runs behind it: it opens allowed
// URLs, hands out the command-line deep link once and reports a fixed "disconnected" status.
// Each host supplies only its way of opening a URL.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "tarnel/channels/method_channel.h"

namespace tarnel::host {

inline constexpr char kVpnChannelName[] = "com.tarnel.mobile/vpn";

struct VpnChannelState {
  // The deep link from the command line; empty when there is none or once it was handed out.
  std::string pendingLink;
  // Opens a URL that passed IsAllowedUrl; true when the system reports success. Empty: nothing
  // can be opened, every allowed URL answers false.
  std::function<bool(const std::string& url)> openUrl;
};

// Whether a URL may be opened: it begins, byte for byte, with one of "https://", "http://",
// "mailto:", "tarnel://" or "brinx1://" (no trimming, no case folding), and it holds no
// character that could let the text change what the opening handler does rather than which
// address it opens: no control character (below 0x20, or 0x7F), blank, quote (" ' `) or
// < > \ ^ { } |. A real URL carries these percent-encoded.
bool IsAllowedUrl(std::string_view url);

// Answers one call on the channel, always before it returns: "openURL", "pendingDeepLink" and
// "status"; every other method is not implemented.
void HandleVpnChannelCall(const channels::MethodCall& call,
                          std::unique_ptr<channels::MethodResult> result, VpnChannelState& state);

}  // namespace tarnel::host
