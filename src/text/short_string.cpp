/*
 * Cuts stored byte strings to a capacity set at construction: the value constructor and both
 * assignments store through Assign, which does the cutting, and ordering goes through
 * CompareBytes.
 */
#include "text/short_string.h"

#include <algorithm>
#include <cstring>

namespace korvada {

namespace {
int ClampCapacity(int capacity) {
  // 300 becomes 255 and -5 becomes 0, so Assign can cast the capacity to size_t.
  return std::clamp(capacity, 0, ShortString::kMaxCapacity);
}
}  // namespace

ShortString::ShortString(int capacity) : capacity_(ClampCapacity(capacity)) {}

ShortString::ShortString(int capacity, std::string_view value)
    : capacity_(ClampCapacity(capacity)) {
  Assign(value);
}

ShortString& ShortString::operator=(const ShortString& other) {
  if (this != &other) Assign(other.view());
  return *this;
}

ShortString& ShortString::operator=(std::string_view value) {
  Assign(value);
  return *this;
}

void ShortString::Assign(std::string_view value) {
  value_.assign(value.substr(0, static_cast<size_t>(capacity_)));
}

std::strong_ordering CompareBytes(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  // memcmp compares bytes as unsigned, so 0x80 sorts after 'z'. It is not called when either view
  // is empty, as an empty view's pointer may be null.
  const int c = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
  if (c != 0)
    return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.size() <=> b.size();
}

std::strong_ordering operator<=>(const ShortString& a, const ShortString& b) {
  return CompareBytes(a.view(), b.view());
}

}  // namespace korvada
