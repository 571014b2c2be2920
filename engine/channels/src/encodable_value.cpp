/*
 * Defines the ordering that lets any value serve as a map key and that equality is built on. The
 * comparison settles differing kinds first, then compares contents, going through compareRanges
 * for lists and maps and so recursing into nested values.
 */
#include "tarnel/channels/encodable_value.h"

#include <cmath>

namespace tarnel::channels {
namespace {

std::weak_ordering compareDoubles(double a, double b) {
  const bool nanA = std::isnan(a);
  const bool nanB = std::isnan(b);
  // With plain < a NaN would look equivalent to every number, though 1 and 2 are not equivalent to
  // each other.
  if (nanA || nanB) return nanA == nanB ? std::weak_ordering::equivalent
                                        : (nanA ? std::weak_ordering::greater
                                                : std::weak_ordering::less);
  if (a < b) return std::weak_ordering::less;
  if (b < a) return std::weak_ordering::greater;
  return std::weak_ordering::equivalent;
}

template <typename Range, typename Compare>
std::weak_ordering compareRanges(const Range& a, const Range& b, Compare compare) {
  auto i = a.begin();
  auto j = b.begin();
  for (; i != a.end() && j != b.end(); ++i, ++j) {
    if (auto order = compare(*i, *j); order != 0) return order;
  }
  // When one range is a prefix of the other, the longer sorts later: [1, 2] comes before [1, 2,
  // 0].
  if (i != a.end()) return std::weak_ordering::greater;
  if (j != b.end()) return std::weak_ordering::less;
  return std::weak_ordering::equivalent;
}

}  // namespace

std::weak_ordering operator<=>(const EncodableValue& a, const EncodableValue& b) {
  // Kinds rank by their position in the variant, so int32 9 sorts before int64 1. Past this line
  // both hold the same kind, which the dereferences of b.as below rely on.
  if (a.index() != b.index()) return a.index() <=> b.index();
  if (auto x = a.as<bool>()) return *x <=> *b.as<bool>();
  if (auto x = a.as<std::int32_t>()) return *x <=> *b.as<std::int32_t>();
  if (auto x = a.as<std::int64_t>()) return *x <=> *b.as<std::int64_t>();
  if (auto x = a.as<double>()) return compareDoubles(*x, *b.as<double>());
  if (auto x = a.as<std::string>()) return *x <=> *b.as<std::string>();
  if (auto x = a.as<EncodableList>()) {
    return compareRanges(*x, *b.as<EncodableList>(),
                         [](const EncodableValue& l, const EncodableValue& r) { return l <=> r; });
  }
  if (auto x = a.as<EncodableMap>()) {
    return compareRanges(*x, *b.as<EncodableMap>(), [](const auto& l, const auto& r) {
      if (auto order = l.first <=> r.first; order != 0) return order;
      return l.second <=> r.second;
    });
  }
  return std::weak_ordering::equivalent;  // both null
}

}  // namespace tarnel::channels
