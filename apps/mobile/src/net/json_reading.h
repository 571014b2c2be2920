// JSON text from outside the program, read with a bound on its nesting.
#pragma once

#include <QByteArray>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace tarnel {

using Json = nlohmann::ordered_json;

// Ample for every record the service sends; copying, comparing and printing a value recurse
// once per level, so deeper text is refused before it becomes a value.
inline constexpr int kMaxJsonDepth = 64;

// The value of `text`. Malformed text, a number out of range and nesting deeper than
// kMaxJsonDepth fail with a FormatException whose message says what is wrong and where.
Json readJson(std::string_view text);

// The same, with nothing for text that readJson refuses.
std::optional<Json> tryReadJson(std::string_view text);

// Whether `bytes` are UTF-8 as Qt's strict decoder takes it (no overlong forms, surrogates or
// code points past U+10FFFF).
bool isUtf8(std::string_view bytes);

// The text that UTF-8 bytes (isUtf8) decode to, as UTF-8: without a leading byte-order mark,
// which the decoder drops; nothing when that text is only white space (Unicode's).
std::optional<std::string_view> nonBlankText(const QByteArray& utf8);

}  // namespace tarnel
