// The C API of tarnel/engine.h over the engine's classes.
#include "tarnel/engine.h"

#include <cstdio>
#include <memory>

#include "engine.h"
#include "view_controller.h"

#if defined(_WIN32)
#  include <io.h>
#  include <shellscalingapi.h>
#  include <windows.h>
#endif

using tarnel::engine::Engine;
using tarnel::engine::Messenger;
using tarnel::engine::ViewController;

extern "C" {

// A settings struct smaller than this library's is refused before its other fields are read, so
// nothing past the caller's memory is touched; a larger one is accepted. The new engine belongs to
// the caller until tarnel_engine_destroy or tarnel_view_controller_create takes it.
TarnelEngine* tarnel_engine_create(const TarnelEngineSettings* settings) {
  if (settings == nullptr || settings->struct_size < sizeof(TarnelEngineSettings)) return nullptr;
  // The application object must exist before the Engine: its platform settings are QObjects that,
  // outside Windows, wait for D-Bus answers from the event loop.
  if (!Engine::startRuntime()) return nullptr;
  auto* engine = new Engine(tarnel::engine::LaunchSettings::from(*settings));
  return engine->handle();
}

// Null does nothing. An engine that was passed to tarnel_view_controller_create must not come
// here, even if that call returned null: it would be deleted twice.
void tarnel_engine_destroy(TarnelEngine* engine) { delete Engine::from(engine); }

TarnelMessenger* tarnel_engine_messenger(TarnelEngine* engine) {
  return engine != nullptr ? Engine::from(engine)->messenger().handle() : nullptr;
}

TarnelPluginRegistrar* tarnel_engine_registrar(TarnelEngine* engine, const char* plugin_name) {
  if (engine == nullptr || plugin_name == nullptr) return nullptr;
  // The same name gives the same registrar again; the engine owns it, so the pointer ends with the
  // engine.
  return Engine::from(engine)->registrar(plugin_name);
}

void tarnel_engine_reload_system_fonts(TarnelEngine* engine) {
  // Qt re-reads the system's fonts itself when its windows see the change.
  (void)engine;
}

void tarnel_engine_set_next_frame_callback(TarnelEngine* engine, void (*callback)(void*),
                                           void* user_data) {
  // There is one slot: a new callback replaces one still waiting, and a null callback cancels it.
  if (engine != nullptr) Engine::from(engine)->setNextFrameCallback(callback, user_data);
}

int tarnel_engine_run(TarnelEngine* engine) {
  // The exit code of the event loop, or 1 without an engine. It can return up to 3 seconds after
  // the loop ends, while messages still await the host's answers.
  return engine != nullptr ? Engine::from(engine)->run() : 1;
}

TarnelViewController* tarnel_view_controller_create(int width, int height, TarnelEngine* engine) {
  if (engine == nullptr) return nullptr;
  // Ownership is taken before the size check, so the engine is gone on every failure below: a
  // width of 0 returns null and has destroyed it.
  std::unique_ptr<Engine> owned(Engine::from(engine));
  if (width <= 0 || height <= 0) return nullptr;
  auto controller = ViewController::create(width, height, std::move(owned));
  // From here the host owns the controller and ends it with tarnel_view_controller_destroy.
  return controller ? controller.release()->handle() : nullptr;
}

void tarnel_view_controller_destroy(TarnelViewController* controller) {
  delete ViewController::from(controller);
}

TarnelEngine* tarnel_view_controller_engine(TarnelViewController* controller) {
  // The pointer is lent: the engine was handed over when the controller was created, so the host
  // must not destroy it.
  return controller != nullptr ? ViewController::from(controller)->engine().handle() : nullptr;
}

TarnelView* tarnel_view_controller_view(TarnelViewController* controller) {
  return controller != nullptr ? ViewController::from(controller)->viewHandle() : nullptr;
}

void tarnel_view_controller_force_redraw(TarnelViewController* controller) {
  if (controller != nullptr) ViewController::from(controller)->forceRedraw();
}

bool tarnel_view_controller_handle_top_level_message(TarnelViewController* controller,
                                                     void* window, unsigned int message,
                                                     uintptr_t wparam, intptr_t lparam,
                                                     intptr_t* result) {
  if (controller == nullptr) return false;
  return ViewController::from(controller)->handleTopLevelMessage(window, message, wparam, lparam,
                                                                 result);
}

void* tarnel_view_native_window(TarnelView* view) {
  if (view == nullptr) return nullptr;
  return ViewController::fromView(view)->nativeWindow();
}

void tarnel_view_set_title(TarnelView* view, const char* title_utf8) {
  // A null title leaves the current one, where fromUtf8 would make an empty string of it and clear
  // the title.
  if (view != nullptr && title_utf8 != nullptr)
    ViewController::fromView(view)->window().setTitle(QString::fromUtf8(title_utf8));
}

void tarnel_view_show(TarnelView* view) {
  if (view != nullptr) ViewController::fromView(view)->show();
}

unsigned int tarnel_monitor_dpi(void* monitor) {
#if defined(_WIN32)
  // 96 is Windows' DPI at 100 % scaling, kept when there is no monitor or the query fails. The
  // effective DPI is the same on both axes, so dpiX is enough; at 150 % it is 144.
  UINT dpiX = 96;
  UINT dpiY = 96;
  if (monitor != nullptr &&
      GetDpiForMonitor(static_cast<HMONITOR>(monitor), MDT_EFFECTIVE_DPI, &dpiX, &dpiY) == S_OK)
    return dpiX;
  return 96;
#else
  (void)monitor;
  return 96;
#endif
}

void tarnel_resync_output_streams(void) {
#if defined(_WIN32)
  // This library has its own C run time streams; point them at the host's new console.
  FILE* stream = nullptr;
  if (freopen_s(&stream, "CONOUT$", "w", stdout) != 0) _dup2(_fileno(stdout), 1);
  if (freopen_s(&stream, "CONOUT$", "w", stderr) != 0) _dup2(_fileno(stdout), 2);
#endif
}

void tarnel_messenger_set_callback(TarnelMessenger* messenger, const char* channel,
                                   TarnelMessageCallback callback, void* user_data) {
  // A null callback removes the channel's entry; messages for it are then answered as having no
  // handler.
  if (messenger != nullptr && channel != nullptr)
    Messenger::from(messenger)->setHostCallback(channel, callback, user_data);
}

bool tarnel_messenger_send_response(TarnelMessenger* messenger, TarnelResponseHandle* handle,
                                    const uint8_t* data, size_t size) {
  // False also for a handle that was already answered. Null data with a size above 0 fails too,
  // but leaves the handle open for another try.
  if (messenger == nullptr || handle == nullptr) return false;
  return Messenger::from(messenger)->respond(handle, data, size);
}

bool tarnel_messenger_send(TarnelMessenger* messenger, const char* channel,
                           const uint8_t* message, size_t message_size, TarnelReplyCallback reply,
                           void* user_data) {
  // A null message is allowed only as an empty one, with size 0.
  if (messenger == nullptr || channel == nullptr || (message == nullptr && message_size != 0))
    return false;
  // The bytes are copied because delivery happens later, when the host may have freed its buffer.
  tarnel::channels::BinaryMessenger::Bytes bytes;
  if (message_size != 0) bytes.assign(message, message + message_size);
  Messenger::from(messenger)->sendToApplication(channel, std::move(bytes), reply, user_data);
  // True means queued, not handled: a channel without a handler shows only in the reply, called
  // with null and size 0.
  return true;
}

TarnelMessenger* tarnel_registrar_messenger(TarnelPluginRegistrar* registrar) {
  return registrar != nullptr ? registrar->messenger : nullptr;
}

}  // extern "C"
