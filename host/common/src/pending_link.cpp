#include "tarnel/host/pending_link.h"

#include <string_view>

namespace tarnel::host {

std::string PickPendingLink(const std::vector<std::string>& args) {
  for (const auto& arg : args) {
    if (std::string_view(arg).starts_with("tarnel://")) return arg;
  }
  return std::string();
}

}  // namespace tarnel::host
