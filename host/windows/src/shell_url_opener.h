// Hands a URL to the Windows shell.
#pragma once

#include <string>

namespace tarnel::host {

// Opens url (UTF-8) with the shell's "open" verb; true when the shell reports success.
bool OpenUrlWithShell(const std::string& url);

}  // namespace tarnel::host
