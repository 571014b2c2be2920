// Owns the UI engine's view controller and, through it, the engine.
#pragma once

#include <windows.h>

#include "engine_launch_settings.h"
#include "tarnel/engine.h"

namespace tarnel::host {

class ViewController {
 public:
  // Starts an engine from settings and hands it to a new view of width × height pixels. When
  // that fails, reports it on the standard error stream and holds nothing.
  ViewController(int width, int height, const EngineLaunchSettings& settings);
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;
  // Shuts the view and the engine down.
  ~ViewController();

  TarnelEngine* engine() const;
  TarnelView* view() const;
  TarnelMessenger* messenger() const { return messenger_; }
  HWND viewWindow() const;

  // Offers a message of the top-level window to the view; true when the view consumed it,
  // with its result in result.
  bool HandleTopLevelMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                             LRESULT& result) const;
  void ForceRedraw() const;

 private:
  TarnelViewController* controller_ = nullptr;
  TarnelMessenger* messenger_ = nullptr;
};

}  // namespace tarnel::host
