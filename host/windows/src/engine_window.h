// The program's main window: hosts the UI engine's view and answers the application's VPN
// channel.
#pragma once

#include <memory>
#include <string>

#include "engine_launch_settings.h"
#include "tarnel/channels/method_channel.h"
#include "tarnel/host/engine_messenger.h"
#include "tarnel/host/vpn_channel.h"
#include "view_controller.h"
#include "win32_window.h"

namespace tarnel::host {

class EngineWindow : public Win32Window {
 public:
  // link: the deep link from the command line, handed to the application once; may be empty.
  EngineWindow(EngineLaunchSettings launchSettings, std::string link);
  // Members go in reverse order: the pending link, the channel, the view controller (with the
  // engine), the settings.
  ~EngineWindow() override = default;

 protected:
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;
  bool OnWindowCreated() override;
  void OnWindowDestroyed() override;

 private:
  // The channel "com.tarnel.mobile/vpn" on the engine's messenger; dropping it removes the
  // handler.
  struct VpnChannel {
    explicit VpnChannel(TarnelMessenger* engineMessenger)
        : messenger(engineMessenger), channel(messenger, kVpnChannelName) {}
    EngineMessenger messenger;
    channels::MethodChannel channel;
  };

  static void OnFirstFrame(void* window);

  EngineLaunchSettings launchSettings_;
  std::unique_ptr<ViewController> viewController_;
  std::unique_ptr<VpnChannel> vpnChannel_;
  // Holds the pending link, which the channel hands out and clears.
  VpnChannelState channelState_;
};

}  // namespace tarnel::host
