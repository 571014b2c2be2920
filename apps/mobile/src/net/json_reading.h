// JSON text from outside the program, read with a bound on its nesting.
#pragma once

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

}  // namespace tarnel
