// Reaches the controller's fields from the VPN and consent tests.
#pragma once

#include "controller/home_controller.h"

namespace tarnel {

// Each accessor returns a reference to the field itself, not a copy, so a test can set up a state
// as well as read one. A write runs none of the controller's own code, and the reference lasts
// only as long as the state object passed in.
struct TestPeer {
  static bool& mounted(MeshHomePageState& s) { return s.mounted_; }
  static bool& loading(MeshHomePageState& s) { return s.loading_; }
  static bool& consentLoading(MeshHomePageState& s) { return s.consentLoading_; }
  static bool& consentAccepted(MeshHomePageState& s) { return s.consentAccepted_; }
  static bool& tunnelReady(MeshHomePageState& s) { return s.tunnelReady_; }
  static bool& vpnConnected(MeshHomePageState& s) { return s.vpnConnected_; }
  static bool& switchingNetwork(MeshHomePageState& s) { return s.switchingNetwork_; }
  static bool& autoConnect(MeshHomePageState& s) { return s.autoConnect_; }
  static QString& statusText(MeshHomePageState& s) { return s.statusText_; }
  static std::optional<AccountProfile>& account(MeshHomePageState& s) { return s.account_; }
};

}  // namespace tarnel
