// The binary message codec and the method codec on top of it.
//
// Byte format (little-endian throughout). A message is exactly one encoded value; trailing
// bytes are an error.
//
//   value   := tag payload
//   tag 0   null          (no payload)
//   tag 1   true          (no payload)
//   tag 2   false         (no payload)
//   tag 3   int32         4 bytes, two's complement
//   tag 4   int64         8 bytes, two's complement
//   tag 5   double        8 bytes, IEEE 754 binary64
//   tag 6   string        size, then that many bytes of UTF-8 (validated on decode)
//   tag 7   list          size (element count), then the elements
//   tag 8   map           size (entry count), then key and value for each entry; a key may
//                         occur only once
//   size    := u32 (4 bytes). A size may never promise more bytes than remain in the input,
//              counting one byte per list element and two per map entry, so a hostile size
//              cannot make the decoder allocate more than the input justifies.
//   Containers nested more than kMaxDepth deep are an error.
//
// Method call:       value string (method name), value (argument)  — two values back to back
// Success envelope:  byte 0, value (result)
// Error envelope:    byte 1, value string (code), value string-or-null (message), value (details)
// Not implemented:   the empty reply (zero bytes), also what a channel without handler yields.
//
// Strings must hold UTF-8: the encoder writes them as they are, and the decoder refuses the
// whole message when one is not well-formed (overlong forms, surrogates and code points above
// U+10FFFF included).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tarnel/channels/encodable_value.h"

namespace tarnel::channels {

using Bytes = std::vector<std::uint8_t>;

inline constexpr int kMaxDepth = 64;

// A malformed message: never a crash, never a partial value.
class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether text is well-formed UTF-8, by the rule the decoder applies to strings.
bool isValidUtf8(std::string_view text);

Bytes encodeMessage(const EncodableValue& value);
EncodableValue decodeMessage(const std::uint8_t* data, std::size_t size);  // throws DecodeError
inline EncodableValue decodeMessage(const Bytes& bytes) {
  return decodeMessage(bytes.data(), bytes.size());
}

struct MethodCall {
  std::string method;
  EncodableValue arguments;
};

struct MethodSuccess {
  EncodableValue value;
};
struct MethodError {
  std::string code;
  std::optional<std::string> message;
  EncodableValue details;
};
struct MethodNotImplemented {};
using MethodResponse = std::variant<MethodSuccess, MethodError, MethodNotImplemented>;

Bytes encodeMethodCall(const MethodCall& call);
MethodCall decodeMethodCall(const std::uint8_t* data, std::size_t size);  // throws DecodeError
inline MethodCall decodeMethodCall(const Bytes& bytes) {
  return decodeMethodCall(bytes.data(), bytes.size());
}

Bytes encodeSuccessEnvelope(const EncodableValue& value);
Bytes encodeErrorEnvelope(const std::string& code, const std::optional<std::string>& message,
                          const EncodableValue& details);
// Zero bytes decode as MethodNotImplemented; anything malformed throws DecodeError.
MethodResponse decodeEnvelope(const std::uint8_t* data, std::size_t size);
inline MethodResponse decodeEnvelope(const Bytes& bytes) {
  return decodeEnvelope(bytes.data(), bytes.size());
}

}  // namespace tarnel::channels
