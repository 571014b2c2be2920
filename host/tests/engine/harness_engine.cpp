// An engine for the Wine tests of the Windows host: the engine's C API over plain Win32. The
// view is a child window that paints one colour, frames are drawn when a redraw is forced,
// the messenger moves bytes between the host and the test application on the message-loop
// thread, and every step the tests look at is written to the standard output, and also to
// the file TARNEL_HARNESS_TRANSCRIPT names: a program that the shell starts has no standard
// output the test can read.
#include <windows.h>
#include <shellscalingapi.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "harness_application.h"
#include "tarnel/engine.h"

// Made for each message that finds a handler. It lives until the host answers it or the engine is
// destroyed.
struct TarnelResponseHandle {
  std::function<void(const uint8_t* data, size_t size)> reply;
};

struct TarnelMessenger {
  TarnelEngine* engine = nullptr;
  std::map<std::string, std::pair<TarnelMessageCallback, void*>> handlers;
  // The handles not yet answered. The set owns them: tarnel_messenger_send_response deletes a
  // handle when it is answered, destroyEngine deletes the rest.
  std::set<TarnelResponseHandle*> openResponses;
};

struct TarnelPluginRegistrar {
  TarnelMessenger* messenger = nullptr;
};

struct TarnelView {
  HWND window = nullptr;
};

// All state of one engine. Nothing here is locked, so it must be used from the message-loop thread
// alone.
struct TarnelEngine {
  std::wstring applicationLibrary;
  std::vector<std::string> arguments;
  // Points into the strings of arguments, so that vector must not change once this one is filled.
  std::vector<const char*> argumentPointers;
  TarnelMessenger messenger;
  std::map<std::string, std::unique_ptr<TarnelPluginRegistrar>> registrars;
  // Runs once, after the next frame, and is then cleared.
  void (*nextFrame)(void*) = nullptr;
  void* nextFrameData = nullptr;
  TarnelView view;
  // Work waiting for the message loop, run in the order it was posted.
  std::deque<std::function<void()>> tasks;
  TarnelHarnessApplication application{};
  HMODULE applicationModule = nullptr;
  int frames = 0;
};

struct TarnelViewController {
  std::unique_ptr<TarnelEngine> engine;
};

namespace {

constexpr wchar_t kViewClassName[] = L"TarnelHarnessView";
constexpr UINT kRunTasks = WM_APP + 1;
constexpr UINT kDrawFrame = WM_APP + 2;

// The transcript is opened and closed for each line, and stdout flushed, so that the lines written
// so far can be read even if the program ends abruptly.
void logLine(const char* line) {
  std::fputs(line, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  if (const char* path = std::getenv("TARNEL_HARNESS_TRANSCRIPT")) {
    if (std::FILE* file = std::fopen(path, "a")) {
      std::fputs(line, file);
      std::fputc('\n', file);
      std::fclose(file);
    }
  }
}

void logLine(const std::string& line) { logLine(line.c_str()); }

// A task posted before the view window exists just waits in the queue; the first kRunTasks message
// after that runs it along with the others.
void post(TarnelEngine* engine, std::function<void()> task) {
  engine->tasks.push_back(std::move(task));
  if (engine->view.window) PostMessageW(engine->view.window, kRunTasks, 0, 0);
}

// Also runs the tasks that tasks add while it loops. The kRunTasks messages posted for those then
// find an empty queue and do nothing.
void runTasks(TarnelEngine* engine) {
  while (!engine->tasks.empty()) {
    // Taken off the queue before it runs, because the task may itself call post() and change the
    // deque.
    std::function<void()> task = std::move(engine->tasks.front());
    engine->tasks.pop_front();
    task();
  }
}

// Reports on the host's window, not the view: the view has WS_VISIBLE from the start, so its own
// style would say nothing about what the user sees.
std::string visibility(HWND view) {
  HWND root = GetAncestor(view, GA_ROOT);
  return root && root != view && IsWindowVisible(root) ? "visible" : "hidden";
}

// The order shows in the transcript: paint, log the frame, run the host's next-frame callback,
// then tell the application. The window's visibility is logged before and after the callback,
// which reveals whether the callback showed the window.
void drawFrame(TarnelEngine* engine) {
  HWND window = engine->view.window;
  if (HDC dc = GetDC(window)) {
    RECT area{};
    GetClientRect(window, &area);
    HBRUSH brush = CreateSolidBrush(RGB(0x0f, 0x7a, 0x66));
    FillRect(dc, &area, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
  }
  const int frame = ++engine->frames;
  logLine("engine: frame " + std::to_string(frame) + " drawn, window " + visibility(window));
  if (auto callback = engine->nextFrame) {
    // Cleared before the call so that the callback can set a new one, which then waits for the
    // following frame.
    engine->nextFrame = nullptr;
    callback(engine->nextFrameData);
    logLine("engine: next-frame callback ran, window " + visibility(window));
  }
  if (engine->application.on_frame) {
    engine->application.on_frame(engine->application.on_frame_data, frame);
  }
}

LRESULT CALLBACK viewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null for the messages sent during CreateWindowExW, since createViewWindow stores the pointer
  // only afterwards.
  auto* engine = reinterpret_cast<TarnelEngine*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case kRunTasks:
      if (engine) runTasks(engine);
      return 0;
    case kDrawFrame:
      if (engine) drawFrame(engine);
      return 0;
    // Paints nothing but validates the area; without this Windows would keep sending WM_PAINT. The
    // colour is drawn only on kDrawFrame.
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

bool createViewWindow(TarnelEngine* engine, int width, int height) {
  WNDCLASSW viewClass{};
  viewClass.lpfnWndProc = viewProcedure;
  viewClass.hInstance = GetModuleHandleW(nullptr);
  viewClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  viewClass.lpszClassName = kViewClassName;
  RegisterClassW(&viewClass);  // fails harmlessly when already registered
  // A child of the message-only parent until the host adopts it.
  HWND window = CreateWindowExW(0, kViewClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                                HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window) return false;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(engine));
  engine->view.window = window;
  return true;
}

// Application to host: the host's handler gets the message with a response handle whose
// answer travels back to the application as a later task.
void sendToHost(void* opaqueEngine, const char* channel, const uint8_t* message, size_t size,
                TarnelReplyCallback reply, void* userData) {
  auto* engine = static_cast<TarnelEngine*>(opaqueEngine);
  // Copied, as is the channel name, because the task runs after this call has returned and the
  // caller's buffers may be gone.
  std::vector<uint8_t> bytes(message, message + size);
  post(engine, [engine, name = std::string(channel), bytes, reply, userData] {
    auto answer = [engine, reply, userData](const uint8_t* data, size_t length) {
      std::vector<uint8_t> copy(data, data + length);
      // A second task, so the reply never runs inside the host's handler, even when the handler
      // answers at once. The data is copied for the same reason.
      post(engine, [reply, userData, copy] {
        // An empty answer and a missing handler look alike to the application: null and size 0.
        if (reply) reply(copy.empty() ? nullptr : copy.data(), copy.size(), userData);
      });
    };
    auto found = engine->messenger.handlers.find(name);
    if (found == engine->messenger.handlers.end()) {
      answer(nullptr, 0);
      return;
    }
    auto* handle = new TarnelResponseHandle{answer};
    // Must come before the handler is called, which may answer straight away; an unlisted handle
    // would be refused.
    engine->messenger.openResponses.insert(handle);
    // Points into this task's own copies, so the message is valid only until the handler returns.
    // The handle may be kept longer.
    TarnelMessage delivered{sizeof(TarnelMessage), name.c_str(), bytes.data(), bytes.size(), handle};
    found->second.first(&engine->messenger, &delivered, found->second.second);
  });
}

// Handles still open are deleted without an answer, so their replies never run. The window goes
// before the engine because viewProcedure reaches the engine through the window's user data.
void destroyEngine(TarnelEngine* engine) {
  for (TarnelResponseHandle* handle : engine->messenger.openResponses) delete handle;
  if (engine->view.window) DestroyWindow(engine->view.window);
  delete engine;
}

}  // namespace

extern "C" {

// Only stores the settings; the application library is loaded when the view controller is made.
TarnelEngine* tarnel_engine_create(const TarnelEngineSettings* settings) {
  auto* engine = new TarnelEngine;
  engine->messenger.engine = engine;
  engine->applicationLibrary = settings->application_library;
  for (int i = 0; i < settings->entry_argument_count; ++i) {
    engine->arguments.emplace_back(settings->entry_arguments[i]);
  }
  // A separate loop, because adding to arguments can move its strings and leave earlier pointers
  // dangling.
  for (const std::string& argument : engine->arguments) {
    engine->argumentPointers.push_back(argument.c_str());
  }
  return engine;
}

void tarnel_engine_destroy(TarnelEngine* engine) { destroyEngine(engine); }

TarnelMessenger* tarnel_engine_messenger(TarnelEngine* engine) { return &engine->messenger; }

TarnelPluginRegistrar* tarnel_engine_registrar(TarnelEngine* engine, const char* pluginName) {
  logLine(std::string("engine: registrar for ") + pluginName);
  // One registrar for each plugin name: asking again returns the same pointer, which stays valid
  // until the engine is destroyed.
  auto& registrar = engine->registrars[pluginName];
  if (!registrar) registrar = std::make_unique<TarnelPluginRegistrar>(TarnelPluginRegistrar{&engine->messenger});
  return registrar.get();
}

void tarnel_engine_reload_system_fonts(TarnelEngine*) { logLine("engine: system fonts reloaded"); }

void tarnel_engine_set_next_frame_callback(TarnelEngine* engine, void (*callback)(void*),
                                           void* userData) {
  engine->nextFrame = callback;
  engine->nextFrameData = userData;
}

int tarnel_engine_run(TarnelEngine*) {
  MSG message;
  // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

// Takes ownership of the engine, also on failure: it is then destroyed and null returned, so the
// caller must not use it again. The window is made before the application starts, because the
// entry point is handed its handle.
TarnelViewController* tarnel_view_controller_create(int width, int height, TarnelEngine* engine) {
  auto controller = std::make_unique<TarnelViewController>();
  controller->engine.reset(engine);
  logLine("engine: view made at " + std::to_string(width) + "x" + std::to_string(height));

  engine->applicationModule = LoadLibraryW(engine->applicationLibrary.c_str());
  if (!engine->applicationModule || !createViewWindow(engine, width, height)) {
    // Released first, so that destroyEngine does the deleting and the unique_ptr does not delete a
    // second time.
    destroyEngine(controller->engine.release());
    return nullptr;
  }
  auto entry = reinterpret_cast<TarnelHarnessEntryPoint>(reinterpret_cast<void*>(
      GetProcAddress(engine->applicationModule, TARNEL_HARNESS_ENTRY_POINT)));
  TarnelHarnessApplication& application = engine->application;
  application.view_window = engine->view.window;
  application.argument_count = static_cast<int>(engine->argumentPointers.size());
  application.arguments = engine->argumentPointers.data();
  application.send = sendToHost;
  application.engine = engine;
  application.log = [](const char* line) { logLine(line); };
  // The application sets on_frame during this call. A library without the entry point is treated
  // like one that cannot start.
  if (!entry || !entry(&application)) {
    destroyEngine(controller->engine.release());
    return nullptr;
  }
  return controller.release();
}

void tarnel_view_controller_destroy(TarnelViewController* controller) {
  destroyEngine(controller->engine.release());
  delete controller;
  logLine("engine: view controller destroyed");
}

TarnelEngine* tarnel_view_controller_engine(TarnelViewController* controller) {
  return controller->engine.get();
}

TarnelView* tarnel_view_controller_view(TarnelViewController* controller) {
  return &controller->engine->view;
}

void tarnel_view_controller_force_redraw(TarnelViewController* controller) {
  // Posted, so the frame is drawn later from the message loop and never inside the caller.
  PostMessageW(controller->engine->view.window, kDrawFrame, 0, 0);
}

bool tarnel_view_controller_handle_top_level_message(TarnelViewController*, void*,
                                                     unsigned int message, uintptr_t, intptr_t,
                                                     intptr_t* result) {
  // Windows gives the same number to everyone who registers the same text, so the test application
  // can send this message without sharing a constant.
  static const UINT hookMessage = RegisterWindowMessageW(TARNEL_HARNESS_HOOK_MESSAGE);
  // Only logged: the function still returns false, so the host handles WM_DESTROY itself.
  if (message == WM_DESTROY) logLine("engine: view saw the window's WM_DESTROY");
  if (message != hookMessage) return false;
  *result = TARNEL_HARNESS_HOOK_RESULT;
  return true;
}

void* tarnel_view_native_window(TarnelView* view) { return view->window; }

void tarnel_view_set_title(TarnelView* view, const char* title) {
  SetWindowTextA(view->window, title);
}

void tarnel_view_show(TarnelView* view) { ShowWindow(view->window, SW_SHOW); }

unsigned int tarnel_monitor_dpi(void* monitor) {
  // 96 is the DPI of 100% scaling, also returned when the query fails.
  UINT x = 96;
  UINT y = 96;
  if (FAILED(GetDpiForMonitor(static_cast<HMONITOR>(monitor), MDT_EFFECTIVE_DPI, &x, &y))) return 96;
  return x;
}

void tarnel_resync_output_streams(void) {}

// A null callback removes the handler; messages on that channel then get an empty answer.
void tarnel_messenger_set_callback(TarnelMessenger* messenger, const char* channel,
                                   TarnelMessageCallback callback, void* userData) {
  if (callback) {
    messenger->handlers[channel] = {callback, userData};
  } else {
    messenger->handlers.erase(channel);
    logLine(std::string("engine: handler removed from ") + channel);
  }
}

bool tarnel_messenger_send_response(TarnelMessenger* messenger, TarnelResponseHandle* handle,
                                    const uint8_t* data, size_t size) {
  // Looks the pointer up without reading through it, so a second answer to a deleted handle just
  // returns false.
  if (messenger->openResponses.erase(handle) == 0) return false;
  // Only copies the data and queues the application's reply, so the handle can be deleted right
  // after.
  handle->reply(data, size);
  delete handle;
  return true;
}

// The test application takes no calls from the host: every message finds no handler.
bool tarnel_messenger_send(TarnelMessenger* messenger, const char*, const uint8_t*, size_t,
                           TarnelReplyCallback reply, void* userData) {
  // Queued, so the host's reply runs after this call has returned, as it would for a real answer.
  post(messenger->engine, [reply, userData] {
    if (reply) reply(nullptr, 0, userData);
  });
  return true;
}

TarnelMessenger* tarnel_registrar_messenger(TarnelPluginRegistrar* registrar) {
  return registrar->messenger;
}

}  // extern "C"
