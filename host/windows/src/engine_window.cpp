/*
 * Ties the UI engine to the life of the native window. Once the base class has created the window,
 * a view controller is built at the size of its client area, the plugins and the VPN channel are
 * attached to the engine, and the engine's view becomes the window's content. Top-level messages
 * go to the view first and reach the base class only when it does not consume them. The window is
 * shown when the first frame calls back.
 */
#include "engine_window.h"

#include "host_plugins.h"
#include "shell_url_opener.h"

namespace tarnel::host {

EngineWindow::EngineWindow(EngineLaunchSettings launchSettings, std::string link)
    : launchSettings_(std::move(launchSettings)),
      channelState_{std::move(link), OpenUrlWithShell} {}

LRESULT EngineWindow::HandleMessage(HWND window, UINT message, WPARAM wparam,
                                    LPARAM lparam) noexcept {
  if (viewController_) {
    LRESULT result = 0;
    if (viewController_->HandleTopLevelMessage(window, message, wparam, lparam, result)) {
      return result;
    }
  }
  if (message == WM_FONTCHANGE && viewController_) {
    if (TarnelEngine* engine = viewController_->engine()) tarnel_engine_reload_system_fonts(engine);
  }
  return Win32Window::HandleMessage(window, message, wparam, lparam);
}

bool EngineWindow::OnWindowCreated() {
  if (!Win32Window::OnWindowCreated()) return false;

  const RECT area = ClientArea();
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;

  viewController_ = std::make_unique<ViewController>(width, height, launchSettings_);
  TarnelEngine* engine = viewController_->engine();
  if (!engine || !viewController_->view()) return false;

  RegisterHostPlugins(engine);

  vpnChannel_ = std::make_unique<VpnChannel>(viewController_->messenger());
  vpnChannel_->channel.setMethodCallHandler(
      [this](const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> result) {
        HandleVpnChannelCall(call, std::move(result), channelState_);
      });

  AttachContent(viewController_->viewWindow());

  // Shown only once the engine has something to show.
  tarnel_engine_set_next_frame_callback(engine, OnFirstFrame, this);
  viewController_->ForceRedraw();
  return true;
}

void EngineWindow::OnWindowDestroyed() {
  // The channel goes first because it uses the view controller's messenger. Teardown can run this
  // twice for one closing; the second run finds both pointers empty.
  vpnChannel_.reset();
  viewController_.reset();
}

void EngineWindow::OnFirstFrame(void* window) { static_cast<EngineWindow*>(window)->MakeVisible(); }

}  // namespace tarnel::host
