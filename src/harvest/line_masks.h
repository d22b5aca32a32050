#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvada::keyword_scan {

// The classes of a line's bytes as bit masks, bit i for byte i.
constexpr size_t kMaskWords = 4;  // 255 bytes and the one past them
// One more word, always clear, so that the bits from any place on can be
// taken from two words.
using LineMask = std::array<std::uint64_t, kMaskWords + 1>;
struct LineMasks {
  LineMask delimiter;  // set past the line's end too
  LineMask upper;
  LineMask lower;
  LineMask digit;
};

// A way to fill `masks` for `line` (at most 255 bytes). Every way gives the
// same bits, and returns how many words hold the line and the delimiter past
// it, having written those and the clear one after them.
using ClassifyLine = size_t (*)(std::string_view line, LineMasks& masks);

}  // namespace korvada::keyword_scan
