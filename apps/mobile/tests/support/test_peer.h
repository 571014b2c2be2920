// Reaches the home controller's fields from tests.
#pragma once

#include "controller/home_controller.h"

namespace tarnel {

// Hands out references, so a test can both read a field and assign to it. An assignment runs none
// of the controller's methods, and a reference is valid only while its MeshHomePageState lives.
struct TestPeer {
  static QList<MeshDevice>& devices(MeshHomePageState& s) { return s.devices_; }
  static QString& statusText(MeshHomePageState& s) { return s.statusText_; }
  static QString& sessionToken(MeshHomePageState& s) { return s.sessionToken_; }
  static QString& meshIP(MeshHomePageState& s) { return s.meshIP_; }
  static std::optional<AccountProfile>& account(MeshHomePageState& s) { return s.account_; }
  static bool& loading(MeshHomePageState& s) { return s.loading_; }
  static bool& vpnConnected(MeshHomePageState& s) { return s.vpnConnected_; }
  static bool& tunnelReady(MeshHomePageState& s) { return s.tunnelReady_; }
  static bool& autoConnectTried(MeshHomePageState& s) { return s.autoConnectTried_; }
};

}  // namespace tarnel
