/*
 * Starts the engine from the launch settings, hands it to a view controller and wraps the engine's
 * C calls for the window. A failed start leaves controller_ null; the accessors then return null,
 * messages go unconsumed and redraws do nothing. The caller must therefore check engine() or
 * view() after construction, as the failure is not thrown.
 */
#include "view_controller.h"

#include <cstdio>
#include <vector>

namespace tarnel::host {

ViewController::ViewController(int width, int height, const EngineLaunchSettings& settings) {
  // The engine takes C strings, so these are pointers into settings.entryArguments, which must
  // stay unchanged until tarnel_engine_create returns.
  std::vector<const char*> arguments;
  arguments.reserve(settings.entryArguments.size());
  for (const std::string& argument : settings.entryArguments) arguments.push_back(argument.c_str());

  TarnelEngineSettings engineSettings{};
  engineSettings.struct_size = sizeof(engineSettings);
  engineSettings.asset_directory = settings.assetDirectory.c_str();
  engineSettings.icu_data_file = settings.icuDataFile.c_str();
  engineSettings.application_library = settings.applicationLibrary.c_str();
  engineSettings.entry_point = settings.entryPoint.c_str();
  engineSettings.entry_argument_count = static_cast<int>(arguments.size());
  engineSettings.entry_arguments = arguments.data();

  // The view controller takes the engine over, also when it fails (it then destroys it).
  if (TarnelEngine* engine = tarnel_engine_create(&engineSettings)) {
    TarnelMessenger* messenger = tarnel_engine_messenger(engine);
    controller_ = tarnel_view_controller_create(width, height, engine);
    // Kept only on success, since a failed creation has destroyed the engine the messenger came
    // from.
    if (controller_) messenger_ = messenger;
  }
  if (!controller_) {
    std::fputs("Failed to create view controller.\n", stderr);
    std::fflush(stderr);
  }
}

ViewController::~ViewController() {
  if (controller_) tarnel_view_controller_destroy(controller_);
}

TarnelEngine* ViewController::engine() const {
  return controller_ ? tarnel_view_controller_engine(controller_) : nullptr;
}

TarnelView* ViewController::view() const {
  return controller_ ? tarnel_view_controller_view(controller_) : nullptr;
}

HWND ViewController::viewWindow() const {
  TarnelView* engineView = view();
  return engineView ? static_cast<HWND>(tarnel_view_native_window(engineView)) : nullptr;
}

bool ViewController::HandleTopLevelMessage(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam, LRESULT& result) const {
  if (!controller_) return false;
  intptr_t hookResult = 0;
  if (!tarnel_view_controller_handle_top_level_message(controller_, window, message, wparam,
                                                        lparam, &hookResult)) {
    return false;
  }
  // Written only for a consumed message; a false return leaves the caller's value as it was.
  result = hookResult;
  return true;
}

void ViewController::ForceRedraw() const {
  if (controller_) tarnel_view_controller_force_redraw(controller_);
}

}  // namespace tarnel::host
