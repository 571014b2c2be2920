// Values that cross a channel: null, bool, 32/64-bit integers, double, UTF-8 text, lists and
// maps with keys of any value kind. Standard library only, so that the Windows host can use it.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace tarnel::channels {

class EncodableValue;
using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue>;

using EncodableVariant = std::variant<std::monostate, bool, std::int32_t, std::int64_t, double,
                                      std::string, EncodableList, EncodableMap>;

class EncodableValue : public EncodableVariant {
 public:
  using EncodableVariant::EncodableVariant;
  using EncodableVariant::operator=;

  EncodableValue() = default;
  // Without these a string literal would pick the bool alternative.
  EncodableValue(const char* text) : EncodableVariant(std::string(text)) {}
  EncodableValue& operator=(const char* text) {
    EncodableVariant::operator=(std::string(text));
    return *this;
  }

  bool isNull() const { return std::holds_alternative<std::monostate>(*this); }

  template <typename T>
  bool is() const { return std::holds_alternative<T>(*this); }

  // Pointer to the alternative, or nullptr when the value holds another kind.
  template <typename T>
  const T* as() const { return std::get_if<T>(this); }

  // Either integer width, widened to 64 bits; false when the value is not an integer.
  bool integer(std::int64_t& out) const {
    if (auto v = std::get_if<std::int32_t>(this)) { out = *v; return true; }
    if (auto v = std::get_if<std::int64_t>(this)) { out = *v; return true; }
    return false;
  }

  // A total order over values of mixed kinds: first by kind, then by content. Unlike plain
  // double comparison it stays a valid map ordering for NaN (all NaNs are equal and sort after
  // every number), so a received map can never break its own ordering.
  friend std::weak_ordering operator<=>(const EncodableValue& a, const EncodableValue& b);
  friend bool operator==(const EncodableValue& a, const EncodableValue& b) {
    return (a <=> b) == 0;
  }
};

}  // namespace tarnel::channels
