// What the harness engine hands to the test application library it loads from
// data\app.so, in place of the real engine's Qt context. Plain C, so that both sides may be
// built separately.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "tarnel/engine.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TarnelHarnessApplication {
  void* view_window; /* HWND of the view; its root ancestor is the host's window */
  int argument_count;
  const char* const* arguments; /* the entry-point arguments, UTF-8 */

  /* Sends message on channel to the host; reply runs later on the same thread, with no
   * data when the host has no handler for the channel. */
  void (*send)(void* engine, const char* channel, const uint8_t* message, size_t size,
               TarnelReplyCallback reply, void* user_data);
  void* engine;
  /* Writes one line of the transcript to the standard output. */
  void (*log)(const char* line);

  /* Set by the application: runs after every frame that the view draws. */
  void (*on_frame)(void* user_data, int frame_number);
  void* on_frame_data;
} TarnelHarnessApplication;

/* The application library's entry point, under the engine's default entry-point name.
 * Returns false when the application cannot start. */
#define TARNEL_HARNESS_ENTRY_POINT "tarnel_application_main"
typedef bool (*TarnelHarnessEntryPoint)(TarnelHarnessApplication* application);

/* A window message that the view's top-level hook consumes, answering TARNEL_HARNESS_HOOK_RESULT. */
#define TARNEL_HARNESS_HOOK_MESSAGE L"TarnelHarnessHookMessage"
#define TARNEL_HARNESS_HOOK_RESULT 0x7a

#ifdef __cplusplus
}
#endif
