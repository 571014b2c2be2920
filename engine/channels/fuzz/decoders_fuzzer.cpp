// libFuzzer entry: feeds arbitrary bytes to every decoder. Anything that decodes must encode
// again to bytes that decode to the same encoding (a fixed point), and nothing may crash,
// read out of bounds or allocate beyond what the input justifies.
#include <cstdint>
#include <cstdlib>

#include "tarnel/channels/codec.h"

using namespace tarnel::channels;

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void checkMessage(const std::uint8_t* data, std::size_t size) {
  try {
    const Bytes once = encodeMessage(decodeMessage(data, size));
    require(encodeMessage(decodeMessage(once)) == once);
  } catch (const DecodeError&) {
  }
}

void checkCall(const std::uint8_t* data, std::size_t size) {
  try {
    const Bytes once = encodeMethodCall(decodeMethodCall(data, size));
    require(encodeMethodCall(decodeMethodCall(once)) == once);
  } catch (const DecodeError&) {
  }
}

Bytes encodeEnvelope(const MethodResponse& response) {
  if (auto success = std::get_if<MethodSuccess>(&response)) {
    return encodeSuccessEnvelope(success->value);
  }
  if (auto error = std::get_if<MethodError>(&response)) {
    return encodeErrorEnvelope(error->code, error->message, error->details);
  }
  return Bytes();
}

void checkEnvelope(const std::uint8_t* data, std::size_t size) {
  try {
    const Bytes once = encodeEnvelope(decodeEnvelope(data, size));
    require(encodeEnvelope(decodeEnvelope(once)) == once);
  } catch (const DecodeError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkMessage(data, size);
  checkCall(data, size);
  checkEnvelope(data, size);
  return 0;
}
