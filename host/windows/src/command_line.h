// The process's command line as UTF-8 texts.
#pragma once

#include <string>
#include <vector>

namespace tarnel::host {

// The arguments after the program path. An argument that does not convert keeps its place as
// an empty text; a command line that cannot be split gives no arguments.
std::vector<std::string> CommandLineArgumentsUtf8();

// At most the first 32767 UTF-16 units of text (the longest command line Windows starts);
// empty for null, for an empty text and for a text with an unpaired surrogate.
std::string ToUtf8(const wchar_t* text);

}  // namespace tarnel::host
