// Connect links over any text.
#include <cstdint>
#include <cstdlib>

#include "vpn/deep_link.h"

// Bytes that are not valid UTF-8 become replacement characters before either parser runs; results
// are dropped, so only a crash or escaping exception counts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  tarnel::ConnectDeepLink::parse(text);
  tarnel::ConnectDeepLink::callbackFrom(QUrl(text));
  return 0;
}
