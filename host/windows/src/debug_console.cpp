#include "debug_console.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

#include "tarnel/engine.h"

namespace tarnel::host {

namespace {

// Reopens stream on the console; when that fails, descriptor becomes a copy of the standard
// output's, so that writes still land somewhere.
void reopenOnConsole(FILE* stream, int descriptor) {
  FILE* reopened = nullptr;
  if (freopen_s(&reopened, "CONOUT$", "w", stream) != 0) {
    _dup2(_fileno(stdout), descriptor);
  }
}

}  // namespace

void OpenDebugConsole() {
  if (!AllocConsole()) return;
  reopenOnConsole(stdout, 1);
  reopenOnConsole(stderr, 2);
  std::ios::sync_with_stdio();
  tarnel_resync_output_streams();
}

}  // namespace tarnel::host
