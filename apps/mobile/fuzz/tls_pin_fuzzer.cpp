// The pin's DER walk over any certificate bytes, and the pin setting over any text.
#include <cstdint>
#include <cstdlib>

#include "net/tls_pin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArrayView der(data, static_cast<qsizetype>(size));
  if (const auto spki = tarnel::detail::subjectPublicKeyInfo(der)) {
    // A view into the input, never past it.
    if (spki->data() < der.data() || spki->data() + spki->size() > der.data() + der.size()) std::abort();
  }
  const auto pin = tarnel::pinOfCertificate(der);
  if (pin && !tarnel::detail::matchesAny(der, {*pin})) std::abort();
  const QString text = QString::fromUtf8(der);
  if (const auto pins = tarnel::normalizePins(text)) {
    for (const QString& one : *pins) {
      if (tarnel::normalizePin(one) != one) std::abort();
    }
  }
  return 0;
}
