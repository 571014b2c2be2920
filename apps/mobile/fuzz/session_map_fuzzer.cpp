// The stored session map over any stored text: what is read writes back to what reads the same.
#include <cstdint>
#include <cstdlib>

#include "accounts/session_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString stored = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const tarnel::Json sessions = tarnel::detail::decodeSessions(stored);
  if (!sessions.is_object()) std::abort();
  if (!sessions.empty() && tarnel::detail::decodeSessions(tarnel::detail::encodeSessions(sessions)) != sessions) {
    std::abort();
  }
  return 0;
}
