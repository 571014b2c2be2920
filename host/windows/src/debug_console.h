// A console of the program's own for a debugging session started without one.
#pragma once

namespace tarnel::host {

// Opens a new console and points the standard output and error streams, ours and the
// engine's, at it. Does nothing when no console can be allocated.
void OpenDebugConsole();

}  // namespace tarnel::host
