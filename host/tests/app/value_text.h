// Channel values written as text, for test scripts and transcripts:
//   null  true  false  42  1.5  "text"  [a, b]  {"key": value}
// Strings take the escapes \" \\ \n \r \t \xHH (one byte) and \uXXXX (UTF-8 encoded).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "tarnel/channels/encodable_value.h"

namespace tarnel::harness {

class ValueSyntaxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole of text must be one value (blanks around it allowed).
channels::EncodableValue parseValue(std::string_view text);
std::string printValue(const channels::EncodableValue& value);

}  // namespace tarnel::harness
