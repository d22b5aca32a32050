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

// A group's classes, bit i for its byte i.
struct GroupBits {
  std::uint32_t delimiter, upper, lower, digit;
};

// A line's masks from the classes of its groups of `kStep` bytes, taken in
// order: each word is built in registers and stored once.
template <size_t kStep>
struct MaskWords {
  LineMasks& masks;
  std::uint64_t delimiter = 0, upper = 0, lower = 0, digit = 0;

  // The bits of the whole group at byte `at`.
  [[gnu::always_inline]] void Add(const GroupBits& bits, size_t at) {
    const size_t shift = at % 64;
    delimiter |= std::uint64_t{bits.delimiter} << shift;
    upper |= std::uint64_t{bits.upper} << shift;
    lower |= std::uint64_t{bits.lower} << shift;
    digit |= std::uint64_t{bits.digit} << shift;
    if (shift == 64 - kStep) {
      const size_t word = at / 64;
      masks.delimiter[word] = delimiter;
      masks.upper[word] = upper;
      masks.lower[word] = lower;
      masks.digit[word] = digit;
      delimiter = upper = lower = digit = 0;
    }
  }
  // The bits of the group at byte `at` that holds the line's last `rest`
  // bytes, none set past them. All past the line's end is delimiter, to
  // the end of the word, and the word after is clear. Returns the words
  // written but that one.
  [[gnu::always_inline]] size_t Finish(const GroupBits& bits, size_t at,
                                       size_t rest) {
    const size_t shift = at % 64;
    const size_t word = at / 64;
    masks.delimiter[word] = delimiter | std::uint64_t{bits.delimiter} << shift |
                            ~std::uint64_t{0} << (shift + rest);
    masks.upper[word] = upper | std::uint64_t{bits.upper} << shift;
    masks.lower[word] = lower | std::uint64_t{bits.lower} << shift;
    masks.digit[word] = digit | std::uint64_t{bits.digit} << shift;
    masks.delimiter[word + 1] = masks.upper[word + 1] = masks.lower[word + 1] =
        masks.digit[word + 1] = 0;
    return word + 1;
  }
};

}  // namespace korvada::keyword_scan
