// Reaches the controller fields that the device views and actions read.
#pragma once

#include "controller/home_controller.h"

namespace tarnel {

struct TestPeer {
  static QList<MeshDevice>& devices(MeshHomePageState& s) { return s.devices_; }
  static QString& meshIP(MeshHomePageState& s) { return s.meshIP_; }
  static bool& tunnelReady(MeshHomePageState& s) { return s.tunnelReady_; }
  static QString& sessionToken(MeshHomePageState& s) { return s.sessionToken_; }
  static QString& statusText(MeshHomePageState& s) { return s.statusText_; }
};

}  // namespace tarnel
