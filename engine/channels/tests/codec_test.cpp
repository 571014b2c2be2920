/*
 * Pins the message codec from both sides. Values that are encoded and decoded must come back
 * equal, and a second set of checks compares the encoded bytes with sequences written by hand, so
 * an encoder and a decoder that changed together would still be caught. The refusal tests send
 * damaged, truncated or too deeply nested bytes through decodeWith to one of three decoders and
 * expect DecodeError. The tests share helper builders but no mutable state, so their order does
 * not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tarnel/channels/codec.h"

namespace tarnel::channels {
namespace {

// Takes ints so that hex bytes above 127 and character literals mix in one list without casts;
// each value keeps its low eight bits.
Bytes bytesOf(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// Wraps a null value in depth one-element lists: nested(0) is the bare null, nested(2) is a list
// in a list around it.
EncodableValue nested(int depth) {
  EncodableValue v;
  for (int i = 0; i < depth; ++i) v = EncodableList{v};
  return v;
}

// The map mixes string, integer, null and double keys, so ordering across kinds is exercised too.
// The explicit length 3 keeps the NUL inside the string; built from the bare literal it would end
// after "a".
EncodableValue richValue() {
  return EncodableMap{
      {"name", "Tarnel ñ € 😀"},
      {EncodableValue(7), EncodableList{EncodableValue(), true, false, std::int64_t{-2}, 0.5}},
      {EncodableValue(), EncodableMap{{"inner", std::string("a\0b", 3)}}},
      {EncodableValue(2.25), EncodableList{}},
  };
}

TEST(Codec, RoundTripsEveryKind) {
  const std::vector<EncodableValue> values = {
      EncodableValue(),
      true,
      false,
      std::numeric_limits<std::int32_t>::min(),
      std::numeric_limits<std::int32_t>::max(),
      std::numeric_limits<std::int64_t>::min(),
      std::numeric_limits<std::int64_t>::max(),
      0.0,
      -0.0,
      3.141592653589793,
      std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::denorm_min(),
      "",
      "plain",
      std::string("nul\0inside", 10),
      "\xF4\x8F\xBF\xBF",  // U+10FFFF
      EncodableList{},
      EncodableMap{},
      richValue(),
      nested(kMaxDepth),
  };
  for (const auto& value : values) {
    const Bytes bytes = encodeMessage(value);
    EXPECT_EQ(decodeMessage(bytes), value) << "index " << value.index();
    // Checks the kind as well as the value, so a 32-bit integer that came back as a 64-bit one
    // fails even if the two compared equal.
    EXPECT_EQ(decodeMessage(bytes).index(), value.index());
  }
}

TEST(Codec, NanCrossesBitForBitAndOrdersAsOneKey) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Bytes bytes = encodeMessage(nan);
  EXPECT_TRUE(std::isnan(*decodeMessage(bytes).as<double>()));
  // NaN differs from itself, so equality of the values proves nothing here; encoding the decoded
  // value again and comparing bytes does.
  EXPECT_EQ(encodeMessage(decodeMessage(bytes)), bytes);

  // Under plain less-than, NaN is neither below nor above 1.0, so a map would take the two for one
  // key. Size 2 shows that the ordering gives NaN a place of its own.
  EncodableMap map{{nan, 1}, {1.0, 2}};
  EXPECT_EQ(map.size(), 2u);
  map[-nan] = 3;  // another NaN is the same key
  EXPECT_EQ(map.size(), 2u);
}

// The documented layout, pinned so that both sides of a channel stay compatible.
TEST(Codec, WritesTheDocumentedLayout) {
  EXPECT_EQ(encodeMessage(EncodableValue()), bytesOf({0}));
  EXPECT_EQ(encodeMessage(true), bytesOf({1}));
  EXPECT_EQ(encodeMessage(false), bytesOf({2}));
  // -2 is 0xFFFFFFFE in two's complement, and the lowest byte goes first.
  EXPECT_EQ(encodeMessage(-2), bytesOf({3, 0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(encodeMessage(std::int64_t{0x0102030405060708}),
            bytesOf({4, 8, 7, 6, 5, 4, 3, 2, 1}));
  // 1.0 is 0x3FF0000000000000 as an IEEE 754 double, so its two nonzero bytes come last.
  EXPECT_EQ(encodeMessage(1.0), bytesOf({5, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  EXPECT_EQ(encodeMessage("ab"), bytesOf({6, 2, 0, 0, 0, 'a', 'b'}));
  // The count is of elements, not bytes: two elements follow, here of one tag byte each.
  EXPECT_EQ(encodeMessage(EncodableList{true, EncodableValue()}), bytesOf({7, 2, 0, 0, 0, 1, 0}));
  // A map counts pairs, so 1 covers both the key and its value.
  EXPECT_EQ(encodeMessage(EncodableMap{{"k", 1}}),
            bytesOf({8, 1, 0, 0, 0, 6, 1, 0, 0, 0, 'k', 3, 1, 0, 0, 0}));

  // A call is two values back to back, name then argument, with no tag or count of its own.
  EXPECT_EQ(encodeMethodCall({"go", true}), bytesOf({6, 2, 0, 0, 0, 'g', 'o', 1}));
  EXPECT_EQ(encodeSuccessEnvelope(EncodableValue()), bytesOf({0, 0}));
  // After the kind byte 1 come code, message and details; the absent message still takes its place
  // as a null, the single 0 after 'e'.
  EXPECT_EQ(encodeErrorEnvelope("e", std::nullopt, 1),
            bytesOf({1, 6, 1, 0, 0, 0, 'e', 0, 3, 1, 0, 0, 0}));
}

TEST(Codec, RoundTripsCallsAndEnvelopes) {
  const MethodCall call{"openURL", EncodableMap{{"url", "https://tarnel.example/a?b=c"}}};
  const MethodCall decoded = decodeMethodCall(encodeMethodCall(call));
  EXPECT_EQ(decoded.method, call.method);
  EXPECT_EQ(decoded.arguments, call.arguments);

  const auto success = decodeEnvelope(encodeSuccessEnvelope(richValue()));
  ASSERT_TRUE(std::holds_alternative<MethodSuccess>(success));
  EXPECT_EQ(std::get<MethodSuccess>(success).value, richValue());

  // An absent message has to come back absent, not as an empty string, so both forms are sent.
  for (const std::optional<std::string>& message : {std::optional<std::string>("URL no permitida"),
                                                    std::optional<std::string>()}) {
    const auto error = decodeEnvelope(encodeErrorEnvelope("invalid_url", message, richValue()));
    ASSERT_TRUE(std::holds_alternative<MethodError>(error));
    EXPECT_EQ(std::get<MethodError>(error).code, "invalid_url");
    EXPECT_EQ(std::get<MethodError>(error).message, message);
    EXPECT_EQ(std::get<MethodError>(error).details, richValue());
  }

  // Empty input is a proper answer for an envelope, while the other two decoders must refuse it.
  EXPECT_TRUE(std::holds_alternative<MethodNotImplemented>(decodeEnvelope(nullptr, 0)));
}

enum class Decoder { Message, Call, Envelope };

// Drops the decoded result, since the callers look only at whether the decoder throws.
void decodeWith(Decoder decoder, const Bytes& bytes) {
  switch (decoder) {
    case Decoder::Message: decodeMessage(bytes); break;
    case Decoder::Call: decodeMethodCall(bytes); break;
    case Decoder::Envelope: decodeEnvelope(bytes); break;
  }
}

Bytes concat(std::vector<Bytes> parts) {
  Bytes out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(Codec, RefusesMalformedInput) {
  struct Case {
    const char* name;
    Decoder decoder;
    Bytes bytes;
  };
  // The encoder writes any depth; only the decoder holds the limit.
  EncodableValue deepMaps;
  // The inclusive bound makes kMaxDepth + 1 maps, one past the limit; exactly kMaxDepth lists must
  // still round-trip.
  for (int i = 0; i <= kMaxDepth; ++i) deepMaps = EncodableMap{{EncodableValue(), deepMaps}};

  // Some cases hinge on counting. "Map size over half the rest" declares two pairs, which need at
  // least four bytes, with three left. "Duplicate map key" holds the key true twice, with null and
  // then false. "Trailing byte" is refused as a message although the same two bytes are a valid
  // success envelope.
  const std::vector<Case> cases = {
      {"empty message", Decoder::Message, {}},
      {"empty call", Decoder::Call, {}},
      {"unknown tag", Decoder::Message, bytesOf({9})},
      {"tag 0xFF", Decoder::Message, bytesOf({0xFF})},
      {"int32 cut short", Decoder::Message, bytesOf({3, 1, 2, 3})},
      {"int64 cut short", Decoder::Message, bytesOf({4, 1, 2, 3, 4, 5, 6, 7})},
      {"double cut short", Decoder::Message, bytesOf({5, 0, 0})},
      {"size cut short", Decoder::Message, bytesOf({6, 1, 0})},
      {"string longer than input", Decoder::Message, bytesOf({6, 3, 0, 0, 0, 'a', 'b'})},
      {"huge string size", Decoder::Message, bytesOf({6, 0xFF, 0xFF, 0xFF, 0xFF, 'a'})},
      {"huge list size", Decoder::Message, bytesOf({7, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0})},
      {"huge map size", Decoder::Message, bytesOf({8, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0})},
      {"map size over half the rest", Decoder::Message, bytesOf({8, 2, 0, 0, 0, 0, 0, 0})},
      {"list missing elements", Decoder::Message, bytesOf({7, 2, 0, 0, 0, 0})},
      {"trailing byte", Decoder::Message, bytesOf({0, 0})},
      {"two values", Decoder::Message, concat({encodeMessage(1), encodeMessage(2)})},
      {"duplicate map key", Decoder::Message, bytesOf({8, 2, 0, 0, 0, 1, 0, 1, 2})},
      {"lists nested too deeply", Decoder::Message, encodeMessage(nested(kMaxDepth + 1))},
      {"maps nested too deeply", Decoder::Message, encodeMessage(deepMaps)},
      {"call without argument", Decoder::Call, encodeMessage("status")},
      {"call name not a string", Decoder::Call, bytesOf({3, 1, 0, 0, 0, 0})},
      {"call with trailing byte", Decoder::Call, concat({encodeMethodCall({"status", {}}), {0}})},
      {"call name bad UTF-8", Decoder::Call, bytesOf({6, 1, 0, 0, 0, 0xFF, 0})},
      {"unknown envelope kind", Decoder::Envelope, bytesOf({2, 0})},
      {"success without value", Decoder::Envelope, bytesOf({0})},
      {"success with trailing byte", Decoder::Envelope, bytesOf({0, 0, 0})},
      {"error code not a string", Decoder::Envelope, bytesOf({1, 0, 0, 0})},
      {"error message a number", Decoder::Envelope,
       concat({{1}, encodeMessage("c"), encodeMessage(1), encodeMessage(EncodableValue())})},
      {"error without details", Decoder::Envelope,
       concat({{1}, encodeMessage("c"), encodeMessage(EncodableValue())})},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(decodeWith(c.decoder, c.bytes), DecodeError) << c.name;
  }
}

TEST(Codec, RefusesEveryTruncation) {
  const std::vector<std::pair<Decoder, Bytes>> messages = {
      {Decoder::Message, encodeMessage(richValue())},
      {Decoder::Call, encodeMethodCall({"openURL", richValue()})},
      {Decoder::Envelope, encodeSuccessEnvelope(richValue())},
      {Decoder::Envelope, encodeErrorEnvelope("code", "message", richValue())},
  };
  // The loop stops short of the full size, because the whole input is valid and would not throw.
  for (const auto& [decoder, full] : messages) {
    // Zero bytes is a valid envelope ("not implemented"), so envelopes start at one byte.
    for (std::size_t n = decoder == Decoder::Envelope ? 1 : 0; n < full.size(); ++n) {
      EXPECT_THROW(decodeWith(decoder, Bytes(full.begin(), full.begin() + static_cast<long>(n))),
                   DecodeError)
          << "prefix of " << n << " of " << full.size() << " bytes";
    }
  }
}

TEST(Codec, ChecksUtf8Strictly) {
  struct Case {
    const char* text;
    bool valid;
  };
  // The valid entries sit right at the edges of the refused ranges. An overlong form spends more
  // bytes than its code point needs: C0 80 carries only zero bits, which one byte could hold.
  const std::vector<Case> cases = {
      {"", true},
      {"ascii", true},
      {"\xC3\xB1", true},          // ñ
      {"\xED\x9F\xBF", true},      // U+D7FF, last before the surrogates
      {"\xEE\x80\x80", true},      // U+E000, first after them
      {"\xF0\x90\x80\x80", true},  // U+10000
      {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
      {"\x80", false},             // lone continuation byte
      {"\xC0\x80", false},         // overlong NUL
      {"\xC1\xBF", false},         // overlong
      {"\xE0\x80\x80", false},     // overlong
      {"\xE0\x9F\xBF", false},     // overlong
      {"\xF0\x8F\xBF\xBF", false}, // overlong
      {"\xED\xA0\x80", false},     // surrogate U+D800
      {"\xED\xBF\xBF", false},     // surrogate U+DFFF
      {"\xF4\x90\x80\x80", false}, // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xFF", false},
      {"\xE2\x82", false},         // cut short
      {"a\xC3", false},            // cut short at the end
      {"\xE2\x28\xA1", false},     // bad continuation
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;
    // Stands outside EXPECT_THROW, so encoding must accept even invalid text; refusing it is the
    // decoder's task.
    const Bytes bytes = encodeMessage(c.text);
    if (c.valid) {
      EXPECT_EQ(decodeMessage(bytes), EncodableValue(c.text));
    } else {
      EXPECT_THROW(decodeMessage(bytes), DecodeError) << c.text;
    }
  }
}

}  // namespace
}  // namespace tarnel::channels
