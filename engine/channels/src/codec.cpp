/*
 * Turns values into tagged bytes and back, for plain messages, method calls and reply envelopes.
 * Writer appends to a buffer its caller owns, while Reader moves one cursor over borrowed input
 * and checks the remaining length before consuming anything. Both handle nested lists and maps by
 * recursing through value(). The decode functions read the parts in the order the encode functions
 * wrote them, then call expectEnd() so that leftover bytes are refused; only an empty envelope
 * skips this.
 */
#include "tarnel/channels/codec.h"

#include <cstring>
#include <limits>
#include <utility>

namespace tarnel::channels {
namespace {

static_assert(std::numeric_limits<double>::is_iec559, "doubles cross as IEEE 754 binary64");

enum Tag : std::uint8_t {
  kNull = 0,
  kTrue = 1,
  kFalse = 2,
  kInt32 = 3,
  kInt64 = 4,
  kDouble = 5,
  kString = 6,
  kList = 7,
  kMap = 8,
};

enum EnvelopeKind : std::uint8_t { kSuccess = 0, kError = 1 };

class Writer {
 public:
  explicit Writer(Bytes& out) : out_(out) {}

  void byte(std::uint8_t b) { out_.push_back(b); }

  // Emits the lowest byte first, so 300 in four bytes becomes 2C 01 00 00.
  void littleEndian(std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }

  void size(std::size_t n) {
    // The wire has four bytes for a size; without this check a larger one would lose its high bits
    // and no longer match the data after it. This throws length_error, not DecodeError.
    if (n > std::numeric_limits<std::uint32_t>::max()) {
      throw std::length_error("channel value too large to encode");
    }
    littleEndian(n, 4);
  }

  void value(const EncodableValue& v) {
    if (v.isNull()) {
      byte(kNull);
    } else if (auto b = v.as<bool>()) {
      byte(*b ? kTrue : kFalse);
    } else if (auto i = v.as<std::int32_t>()) {
      byte(kInt32);
      // Two's complement bits go out unchanged: -2 becomes FE FF FF FF.
      littleEndian(static_cast<std::uint32_t>(*i), 4);
    } else if (auto l = v.as<std::int64_t>()) {
      byte(kInt64);
      littleEndian(static_cast<std::uint64_t>(*l), 8);
    } else if (auto d = v.as<double>()) {
      std::uint64_t bits;
      // Copies the bit pattern instead of converting the number, so fractions and the sign of -0.0
      // survive.
      std::memcpy(&bits, d, sizeof bits);
      byte(kDouble);
      littleEndian(bits, 8);
    } else if (auto s = v.as<std::string>()) {
      string(*s);
    } else if (auto list = v.as<EncodableList>()) {
      byte(kList);
      size(list->size());
      for (const auto& element : *list) value(element);
    } else if (auto map = v.as<EncodableMap>()) {
      byte(kMap);
      size(map->size());
      // The map iterates in key order, so entries leave sorted whatever order they were inserted
      // or received in.
      for (const auto& [key, element] : *map) {
        value(key);
        value(element);
      }
    }
  }

  void string(const std::string& s) {
    byte(kString);
    size(s.size());
    out_.insert(out_.end(), s.begin(), s.end());
  }

 private:
  Bytes& out_;
};

// Keeps pos_ <= size_, so remaining() cannot wrap around. The input is not copied and must stay
// valid while the Reader is in use.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t remaining() const { return size_ - pos_; }

  void expectEnd() const {
    if (remaining() != 0) throw DecodeError("trailing bytes after the message");
  }

  std::uint8_t byte() {
    need(1);
    return data_[pos_++];
  }

  std::uint64_t littleEndian(int bytes) {
    need(static_cast<std::size_t>(bytes));
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= std::uint64_t{data_[pos_++]} << (8 * i);
    // Widened to 64 bits before the shift, since shifting an int by 32 or more is undefined.
    return v;
  }

  // A size, checked against what is left: each unit needs at least bytesPerUnit more bytes.
  std::size_t size(std::size_t bytesPerUnit) {
    const std::size_t n = static_cast<std::size_t>(littleEndian(4));
    // Dividing avoids the overflow that n * bytesPerUnit could have where size_t is 32 bits. With
    // 9 bytes left a map may claim 4 entries; 5 is refused.
    if (n > remaining() / bytesPerUnit) throw DecodeError("size exceeds the message");
    return n;
  }

  // depth counts the containers around this value: 0 at the top, one more for each list or map
  // entered. Scalars are not checked against the limit.
  EncodableValue value(int depth) {
    switch (byte()) {
      case kNull: return EncodableValue();
      case kTrue: return EncodableValue(true);
      case kFalse: return EncodableValue(false);
      case kInt32:
        return EncodableValue(static_cast<std::int32_t>(static_cast<std::uint32_t>(littleEndian(4))));
      case kInt64: return EncodableValue(static_cast<std::int64_t>(littleEndian(8)));
      case kDouble: {
        const std::uint64_t bits = littleEndian(8);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return EncodableValue(d);
      }
      case kString: return EncodableValue(stringPayload());
      case kList: {
        enter(depth);
        const std::size_t n = size(1);
        // No reservation for the declared size: each element takes 56 bytes here but may take
        // one byte on the wire, and every level would reserve for all that is left. The list
        // grows with what actually decodes.
        EncodableList list;
        for (std::size_t i = 0; i < n; ++i) list.push_back(value(depth + 1));
        return EncodableValue(std::move(list));
      }
      case kMap: {
        enter(depth);
        const std::size_t n = size(2);
        EncodableMap map;
        for (std::size_t i = 0; i < n; ++i) {
          // Key and element are read in separate statements because the evaluation order of
          // function arguments is unspecified, and the key comes first on the wire.
          EncodableValue key = value(depth + 1);
          EncodableValue element = value(depth + 1);
          // emplace reports false when an equivalent key is present, as judged by EncodableValue's
          // ordering. Int32 1 and int64 1 are therefore two keys, but 0.0 and -0.0 collide, and so
          // do any two NaNs.
          if (!map.emplace(std::move(key), std::move(element)).second) {
            throw DecodeError("duplicate map key");
          }
        }
        return EncodableValue(std::move(map));
      }
      default: throw DecodeError("unknown value tag");
    }
  }

  std::string string() {
    if (byte() != kString) throw DecodeError("expected a string");
    return stringPayload();
  }

 private:
  void need(std::size_t n) const {
    if (n > remaining()) throw DecodeError("message truncated");
  }

  static void enter(int depth) {
    // Containers sit at depths 0 to 63, so 64 nested levels pass and the 65th throws. This also
    // bounds the recursion of value().
    if (depth >= kMaxDepth) throw DecodeError("message nested too deeply");
  }

  std::string stringPayload() {
    // size(1) has already established that n bytes remain, so the copy below needs no further
    // need() call.
    const std::size_t n = size(1);
    std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    if (!isValidUtf8(s)) throw DecodeError("string is not valid UTF-8");
    return s;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace

bool isValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    // Allowed ranges of the byte after the lead byte exclude overlong forms, surrogates and
    // code points above U+10FFFF; every later continuation byte is 0x80..0xBF.
    int length;
    unsigned char low = 0x80, high = 0xBF;
    // Lead bytes 80..BF are stray continuations, C0 and C1 could only start overlong forms, and F5
    // and above would exceed U+10FFFF; they all fall through to the final else.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      // For example, E0 80 80 would be an overlong form of U+0000: low becomes A0, so its second
      // byte 80 is refused. ED A0 80, a surrogate, fails against high = 9F.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // Must come before p[1] is read, as the text may end in the middle of a sequence.
    if (end - p < length) return false;
    if (p[1] < low || p[1] > high) return false;
    for (int i = 2; i < length; ++i) {
      if (p[i] < 0x80 || p[i] > 0xBF) return false;
    }
    p += length;
  }
  return true;
}

Bytes encodeMessage(const EncodableValue& value) {
  Bytes out;
  Writer(out).value(value);
  return out;
}

EncodableValue decodeMessage(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  EncodableValue value = in.value(0);
  in.expectEnd();
  return value;
}

Bytes encodeMethodCall(const MethodCall& call) {
  Bytes out;
  Writer w(out);
  w.string(call.method);
  w.value(call.arguments);
  return out;
}

MethodCall decodeMethodCall(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  MethodCall call;
  // string() insists on the string tag, so a message whose first value is of another kind is
  // refused here.
  call.method = in.string();
  call.arguments = in.value(0);
  in.expectEnd();
  return call;
}

Bytes encodeSuccessEnvelope(const EncodableValue& value) {
  Bytes out;
  Writer w(out);
  w.byte(kSuccess);
  w.value(value);
  return out;
}

Bytes encodeErrorEnvelope(const std::string& code, const std::optional<std::string>& message,
                          const EncodableValue& details) {
  Bytes out;
  Writer w(out);
  w.byte(kError);
  w.string(code);
  // An absent message still takes its place as a null, which keeps details as the third value. An
  // empty string stays distinct from it.
  if (message) {
    w.string(*message);
  } else {
    w.value(EncodableValue());
  }
  w.value(details);
  return out;
}

MethodResponse decodeEnvelope(const std::uint8_t* data, std::size_t size) {
  // Handled before the Reader, whose first byte() would throw on empty input.
  if (size == 0) return MethodNotImplemented{};
  Reader in(data, size);
  switch (in.byte()) {
    case kSuccess: {
      MethodSuccess success{in.value(0)};
      in.expectEnd();
      return success;
    }
    case kError: {
      MethodError error;
      error.code = in.string();
      EncodableValue message = in.value(0);
      if (auto text = message.as<std::string>()) {
        error.message = *text;
      } else if (!message.isNull()) {
        throw DecodeError("error message is neither text nor null");
      }
      error.details = in.value(0);
      in.expectEnd();
      return error;
    }
    default: throw DecodeError("unknown envelope kind");
  }
}

}  // namespace tarnel::channels
