// Opening a URL with the desktop's handler.
#pragma once

#include <string>

namespace tarnel::host::linux_host {

// Starts `xdg-open URL` (found on PATH, no shell, the URL as its one argument) and returns
// whether it started. The child is reaped in the background.
bool OpenWithDesktop(const std::string& url);

}  // namespace tarnel::host::linux_host
