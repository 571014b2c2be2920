#include "net/json_reading.h"

#include <QString>
#include <simdjson.h>

#include "core/errors.h"

namespace tarnel {

namespace {

// Where the text opens its (kMaxJsonDepth + 1)th level of arrays and objects outside strings.
// A scan of its own, so that no parser ever gets to build so deep a value.
std::optional<std::size_t> tooDeepAt(std::string_view text) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::nullopt;
}

// The library's text without its "[json.exception.kind.id] " tag.
QString describe(const nlohmann::json::exception& error) {
  std::string_view text = error.what();
  if (text.starts_with('[')) {
    const std::size_t end = text.find("] ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

Json readJson(std::string_view text) {
  if (const auto at = tooDeepAt(text)) {
    throw FormatException(QStringLiteral("parse error at byte %1: nested deeper than %2 levels")
                              .arg(*at + 1)
                              .arg(kMaxJsonDepth));
  }
  try {
    return Json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    // parse_error for malformed text, out_of_range for a number no double can hold.
    throw FormatException(describe(error));
  }
}

std::optional<Json> tryReadJson(std::string_view text) {
  if (tooDeepAt(text)) return std::nullopt;
  Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

bool isUtf8(std::string_view bytes) { return simdjson::validate_utf8(bytes.data(), bytes.size()); }

std::optional<std::string_view> nonBlankText(const QByteArray& utf8) {
  std::string_view text(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Text with one ASCII character that is not white space is not blank; only text without
  // any needs the decoder's view of white space beyond ASCII.
  bool onlyAsciiBlanks = true;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      onlyAsciiBlanks = false;
    } else if (!QChar::isSpace(static_cast<unsigned char>(c))) {
      return text;
    }
  }
  if (onlyAsciiBlanks || QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().isEmpty())
    return std::nullopt;
  return text;
}

}  // namespace tarnel
