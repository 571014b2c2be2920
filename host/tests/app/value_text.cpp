/*
 * Turns text into channel values and back. parseValue runs a recursive-descent parser: document()
 * reads one value with parse(), which picks list(), map(), number() or string() by the first
 * character, and these call parse() again for nested values. They all share one cursor, at_, and
 * report a syntax error by throwing with its offset. printValue goes the other way, with print()
 * walking the value and appending to a single output string.
 */
#include "value_text.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tarnel::harness {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;

namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  EncodableValue document() {
    EncodableValue value = parse();
    skipBlanks();
    if (at_ != text_.size()) fail("trailing text");
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw ValueSyntaxError(what + " at offset " + std::to_string(at_));
  }

  void skipBlanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
  }

  // Skips blanks even when it returns false. That does no harm because parse(), document() and the
  // next take() would skip them anyway.
  bool take(char expected) {
    skipBlanks();
    if (at_ < text_.size() && text_[at_] == expected) {
      ++at_;
      return true;
    }
    return false;
  }

  // Looks for no word boundary: "nullx" is taken as null, and document() then rejects the "x" as
  // trailing text.
  bool takeWord(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  EncodableValue parse() {
    skipBlanks();
    // Must come before text_[at_] is read below; an empty or all-blank text ends here.
    if (at_ == text_.size()) fail("missing value");
    if (takeWord("null")) return EncodableValue();
    if (takeWord("true")) return EncodableValue(true);
    if (takeWord("false")) return EncodableValue(false);
    const char c = text_[at_];
    if (c == '"') return EncodableValue(string());
    if (c == '[') return list();
    if (c == '{') return map();
    // isdigit is undefined for negative values, which a plain char above 0x7f can be, hence the
    // cast.
    if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) return number();
    fail("unexpected character");
  }

  EncodableValue list() {
    ++at_;
    EncodableList items;
    if (take(']')) return EncodableValue(items);
    // A value must follow each comma, so "[1,]" fails: parse() meets the ] at offset 3.
    do items.push_back(parse());
    while (take(','));
    if (!take(']')) fail("expected ]");
    return EncodableValue(items);
  }

  EncodableValue map() {
    ++at_;
    EncodableMap entries;
    if (take('}')) return EncodableValue(entries);
    do {
      EncodableValue key = parse();
      if (!take(':')) fail("expected :");
      // The key may be any value, not just a string. When a key is repeated, the last entry wins.
      entries[key] = parse();
    } while (take(','));
    if (!take('}')) fail("expected }");
    return EncodableValue(entries);
  }

  // A point or an exponent letter makes the number a double, so 1e3 becomes 1000.0. Other numbers
  // become the narrowest integer that fits: 42 is 32-bit, 3000000000 is 64-bit.
  EncodableValue number() {
    const std::size_t start = at_;
    bool fractional = false;
    if (text_[at_] == '-') ++at_;
    while (at_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[at_])) ||
                                  text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E')) {
      fractional = fractional || !std::isdigit(static_cast<unsigned char>(text_[at_]));
      ++at_;
    }
    const std::string digits(text_.substr(start, at_ - start));
    if (fractional) return EncodableValue(std::strtod(digits.c_str(), nullptr));
    const long long value = std::strtoll(digits.c_str(), nullptr, 10);
    if (value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::int32_t>::max()) {
      return EncodableValue(static_cast<std::int32_t>(value));
    }
    return EncodableValue(static_cast<std::int64_t>(value));
  }

  // The cursor moves only after a good escape, so an error gives the offset of the first hex
  // digit.
  unsigned hex(std::size_t digits) {
    if (at_ + digits > text_.size()) fail("short escape");
    const std::string part(text_.substr(at_, digits));
    char* end = nullptr;
    const unsigned long value = std::strtoul(part.c_str(), &end, 16);
    // strtoul stops at the first character that is not a hex digit; stopping short, as in \x4g, is
    // an error.
    if (end != part.c_str() + digits) fail("bad escape");
    at_ += digits;
    return static_cast<unsigned>(value);
  }

  // Three bytes are enough because hex(4) gives at most 0xffff. For example, 0x20ac becomes e2 82
  // ac.
  static void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xc0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
      out += static_cast<char>(0xe0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (code & 0x3f));
    }
  }

  // Called with the cursor on the opening quote. Bytes outside escapes are copied unchanged, so
  // UTF-8 in the script passes through.
  std::string string() {
    ++at_;
    std::string out;
    while (true) {
      if (at_ >= text_.size()) fail("unterminated text");
      const char c = text_[at_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) fail("unterminated escape");
      switch (text_[at_++]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': out += static_cast<char>(hex(2)); break;
        case 'u': appendUtf8(out, hex(4)); break;
        default: fail("unknown escape");
      }
    }
  }

  // A view, not a copy: the caller's text must outlive the parser.
  std::string_view text_;
  std::size_t at_ = 0;
};

// Control bytes are written as \xHH, so a newline comes out as \x0a, which the parser reads back
// as the same byte. Bytes from 0x80 up stay as they are, keeping UTF-8 readable.
void printString(const std::string& text, std::string& out) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      // Four characters and the terminating null.
      char escape[5];
      std::snprintf(escape, sizeof(escape), "\\x%02x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
}

// Appends to out, so nested values build one string without temporaries. A value that matches none
// of the branches adds nothing.
void print(const EncodableValue& value, std::string& out) {
  if (value.isNull()) {
    out += "null";
  } else if (const bool* b = value.as<bool>()) {
    out += *b ? "true" : "false";
  } else if (std::int64_t integer = 0; value.integer(integer)) {
    out += std::to_string(integer);
  } else if (const double* d = value.as<double>()) {
    char number[32];
    // %g keeps six significant digits: 0.1234567 prints as 0.123457.
    std::snprintf(number, sizeof(number), "%g", *d);
    out += number;
  } else if (const std::string* text = value.as<std::string>()) {
    printString(*text, out);
  } else if (const EncodableList* items = value.as<EncodableList>()) {
    out += '[';
    for (std::size_t i = 0; i < items->size(); ++i) {
      if (i) out += ", ";
      print((*items)[i], out);
    }
    out += ']';
  } else if (const EncodableMap* entries = value.as<EncodableMap>()) {
    out += '{';
    bool first = true;
    for (const auto& [key, entry] : *entries) {
      if (!first) out += ", ";
      first = false;
      print(key, out);
      out += ": ";
      print(entry, out);
    }
    out += '}';
  }
}

}  // namespace

EncodableValue parseValue(std::string_view text) { return Parser(text).document(); }

std::string printValue(const EncodableValue& value) {
  std::string out;
  print(value, out);
  return out;
}

}  // namespace tarnel::harness
