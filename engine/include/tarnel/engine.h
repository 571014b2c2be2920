/* The UI engine's C API, by role. No Qt type crosses it, so hosts written against plain
 * Win32 or POSIX can drive the engine. All calls are made on the thread that created the
 * engine; callbacks run on that thread while it dispatches its event loop. */
#ifndef TARNEL_ENGINE_H
#define TARNEL_ENGINE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(TARNEL_ENGINE_BUILD)
#    define TARNEL_ENGINE_API __declspec(dllexport)
#  else
#    define TARNEL_ENGINE_API __declspec(dllimport)
#  endif
#else
#  define TARNEL_ENGINE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Paths are UTF-16 on Windows, UTF-8 elsewhere. */
#if defined(_WIN32)
typedef wchar_t TarnelPathChar;
#else
typedef char TarnelPathChar;
#endif

typedef struct TarnelEngine TarnelEngine;
typedef struct TarnelViewController TarnelViewController;
typedef struct TarnelView TarnelView;
typedef struct TarnelMessenger TarnelMessenger;
typedef struct TarnelPluginRegistrar TarnelPluginRegistrar;
typedef struct TarnelResponseHandle TarnelResponseHandle;

typedef struct {
  size_t struct_size;                        /* sizeof(TarnelEngineSettings) */
  const TarnelPathChar* asset_directory;     /* relative to the working directory or absolute */
  const TarnelPathChar* icu_data_file;       /* accepted for layout compatibility; Qt brings ICU */
  const TarnelPathChar* application_library; /* the compiled application, e.g. "data/app.so" */
  const char* entry_point;                   /* NULL or "" selects the default entry point */
  int entry_argument_count;
  const char** entry_arguments;              /* UTF-8, passed to the entry point unchanged */
} TarnelEngineSettings;

/* --- engine --------------------------------------------------------------------------- */

/* NULL when the runtime cannot start. The application library is loaded when a view
 * controller takes the engine over. */
TARNEL_ENGINE_API TarnelEngine* tarnel_engine_create(const TarnelEngineSettings* settings);
/* Only for an engine that no view controller has taken over. */
TARNEL_ENGINE_API void tarnel_engine_destroy(TarnelEngine* engine);
TARNEL_ENGINE_API TarnelMessenger* tarnel_engine_messenger(TarnelEngine* engine);
TARNEL_ENGINE_API TarnelPluginRegistrar* tarnel_engine_registrar(TarnelEngine* engine,
                                                                  const char* plugin_name);
TARNEL_ENGINE_API void tarnel_engine_reload_system_fonts(TarnelEngine* engine);
/* Runs callback(user_data) exactly once, after the next frame has been drawn. */
TARNEL_ENGINE_API void tarnel_engine_set_next_frame_callback(TarnelEngine* engine,
                                                             void (*callback)(void* user_data),
                                                             void* user_data);
/* Runs the engine's own event loop until the view's window is closed (hosts without an
 * event loop of their own), then for at most a few seconds more, until the host has answered
 * what the application had sent it (storage changes). Returns the loop's exit code. */
TARNEL_ENGINE_API int tarnel_engine_run(TarnelEngine* engine);

/* --- view ----------------------------------------------------------------------------- */

/* Takes the engine over (it is destroyed with the controller), loads the application and
 * runs its entry point. NULL when the view cannot be made; the engine is then destroyed. */
TARNEL_ENGINE_API TarnelViewController* tarnel_view_controller_create(int width, int height,
                                                                       TarnelEngine* engine);
TARNEL_ENGINE_API void tarnel_view_controller_destroy(TarnelViewController* controller);
TARNEL_ENGINE_API TarnelEngine* tarnel_view_controller_engine(TarnelViewController* controller);
TARNEL_ENGINE_API TarnelView* tarnel_view_controller_view(TarnelViewController* controller);
TARNEL_ENGINE_API void tarnel_view_controller_force_redraw(TarnelViewController* controller);
/* Offers a top-level window message (Win32: HWND, UINT, WPARAM, LPARAM) to the view. Returns
 * true when the view consumed it; *result then holds the message's result. */
TARNEL_ENGINE_API bool tarnel_view_controller_handle_top_level_message(
    TarnelViewController* controller, void* window, unsigned int message, uintptr_t wparam,
    intptr_t lparam, intptr_t* result);
/* Win32: the view's HWND, to be embedded as a child. Elsewhere: the native window id. */
TARNEL_ENGINE_API void* tarnel_view_native_window(TarnelView* view);
/* Hosts that show the view as their own top-level window (Linux). The window is mapped at
 * once but stays transparent until its first frame is drawn, so it never appears blank. */
TARNEL_ENGINE_API void tarnel_view_set_title(TarnelView* view, const char* title_utf8);
TARNEL_ENGINE_API void tarnel_view_show(TarnelView* view);

/* --- platform ------------------------------------------------------------------------- */

/* The monitor's effective DPI (96 means 100 %). Win32: an HMONITOR; elsewhere ignored. */
TARNEL_ENGINE_API unsigned int tarnel_monitor_dpi(void* monitor);
/* Re-attaches the engine's own standard streams after the host reopened them. */
TARNEL_ENGINE_API void tarnel_resync_output_streams(void);

/* --- messenger ------------------------------------------------------------------------ */

typedef struct {
  size_t struct_size;
  const char* channel;
  const uint8_t* message;
  size_t message_size;
  TarnelResponseHandle* response_handle; /* answer it exactly once with send_response */
} TarnelMessage;

typedef void (*TarnelMessageCallback)(TarnelMessenger* messenger, const TarnelMessage* message,
                                      void* user_data);
/* data == NULL and size == 0: no handler on the other side, or an empty answer. */
typedef void (*TarnelReplyCallback)(const uint8_t* data, size_t size, void* user_data);

/* A NULL callback removes the channel's handler. */
TARNEL_ENGINE_API void tarnel_messenger_set_callback(TarnelMessenger* messenger,
                                                     const char* channel,
                                                     TarnelMessageCallback callback,
                                                     void* user_data);
TARNEL_ENGINE_API bool tarnel_messenger_send_response(TarnelMessenger* messenger,
                                                      TarnelResponseHandle* handle,
                                                      const uint8_t* data, size_t size);
/* Sends to the application side; reply (may be NULL) runs later on this thread. */
TARNEL_ENGINE_API bool tarnel_messenger_send(TarnelMessenger* messenger, const char* channel,
                                             const uint8_t* message, size_t message_size,
                                             TarnelReplyCallback reply, void* user_data);

/* --- plugins -------------------------------------------------------------------------- */

TARNEL_ENGINE_API TarnelMessenger* tarnel_registrar_messenger(TarnelPluginRegistrar* registrar);

#ifdef __cplusplus
}
#endif

#endif /* TARNEL_ENGINE_H */
