#include "harvest/table_classifier.h"

#include <array>
#include <cstring>
#include <utility>

#include "harvest/keyword.h"
#include "text/char_class.h"
#include "text/short_string.h"

namespace korvada::keyword_scan {

namespace {

// Bytes are classified 16 at a time, without a branch: each byte's table
// entry holds its classes in four 16-bit fields, shifted to the byte's
// place and or-ed.
constexpr size_t kGroup = 16;
constexpr std::uint64_t kField = 0xFFFF;
const std::array<std::uint64_t, 256> kClassFields = [] {
  std::array<std::uint64_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const auto byte = static_cast<unsigned char>(c);
    table[byte] = (IsWordDelimiter(static_cast<char>(byte)) ? 1 : 0) |
                  (IsUpper(byte) ? std::uint64_t{1} << 16 : 0) |
                  (IsLower(byte) ? std::uint64_t{1} << 32 : 0) |
                  (IsDigit(byte) ? std::uint64_t{1} << 48 : 0);
  }
  return table;
}();

template <size_t... K>
std::uint64_t GroupFields(const unsigned char* p, std::index_sequence<K...>) {
  return ((kClassFields[p[K]] << K) | ...);
}

}  // namespace

size_t ClassifyLineByTable(std::string_view line, LineMasks& masks) {
  // The group holding the line's end is padded with spaces, delimiters.
  unsigned char bytes[ShortString::kMaxCapacity + kGroup];
  if (!line.empty()) std::memcpy(bytes, line.data(), line.size());
  std::memset(bytes + line.size(), ' ', kGroup);
  const size_t groups = line.size() / kGroup + 1;
  const size_t words = (groups * kGroup + 63) / 64;
  // Only the words that hold the line and the clear one after them.
  for (size_t w = 0; w <= words; ++w) {
    masks.delimiter[w] = masks.upper[w] = masks.lower[w] = masks.digit[w] = 0;
  }
  for (size_t group = 0; group < groups; ++group) {
    const std::uint64_t fields =
        GroupFields(bytes + group * kGroup, std::make_index_sequence<kGroup>());
    const size_t word = group * kGroup / 64;
    const size_t shift = group * kGroup % 64;
    masks.delimiter[word] |= (fields & kField) << shift;
    masks.upper[word] |= (fields >> 16 & kField) << shift;
    masks.lower[word] |= (fields >> 32 & kField) << shift;
    masks.digit[word] |= (fields >> 48 & kField) << shift;
  }
  const size_t used = groups * kGroup % 64;
  if (used != 0) masks.delimiter[words - 1] |= ~std::uint64_t{0} << used;
  return words;
}

}  // namespace korvada::keyword_scan
