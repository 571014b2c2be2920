// The deep link a host keeps from its command line.
#pragma once

#include <string>
#include <vector>

namespace tarnel::host {

// The first argument that begins with "tarnel://" (byte for byte, case-sensitive), or the
// empty text. Arguments are those after the program path.
std::string PickPendingLink(const std::vector<std::string>& args);

}  // namespace tarnel::host
