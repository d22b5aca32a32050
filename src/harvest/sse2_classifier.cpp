#include "harvest/sse2_classifier.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace korvada::keyword_scan {

namespace {

constexpr size_t kGroup = 16;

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

// The helpers of the classification are inlined into its loop: left to the
// compiler, some were calls, and took a seventh of its instructions.
[[gnu::always_inline]] inline __m128i Bytes(int byte) {
  return _mm_set1_epi8(static_cast<char>(byte));
}

// 0xFF where a byte is in `first`..`last` (below 0x80), else 0: moved so
// that `first` lands on -128, one signed compare takes the range, and the
// bytes from 0x80 on fall outside it.
[[gnu::always_inline]] inline __m128i InRange(__m128i bytes, int first,
                                              int last) {
  const __m128i moved = _mm_add_epi8(bytes, Bytes(0x80 - first));
  return _mm_cmplt_epi8(moved, Bytes(-128 + last - first + 1));
}

// The 20 delimiters: 0x20 to 0x3F but the digits and # $ % & * +, and
// [ \ ] _.
[[gnu::always_inline]] inline __m128i Delimiters(__m128i bytes,
                                                 __m128i digits) {
  const __m128i low = _mm_andnot_si128(
      _mm_or_si128(_mm_or_si128(digits, InRange(bytes, 0x23, 0x26)),
                   InRange(bytes, 0x2A, 0x2B)),
      InRange(bytes, 0x20, 0x3F));
  const __m128i high = _mm_andnot_si128(_mm_cmpeq_epi8(bytes, Bytes(0x5E)),
                                        InRange(bytes, 0x5B, 0x5F));
  return _mm_or_si128(low, high);
}

[[gnu::always_inline]] inline GroupBits ClassifyGroup(
    const unsigned char* bytes) {
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i digits = InRange(b, '0', '9');
  return {static_cast<std::uint32_t>(_mm_movemask_epi8(Delimiters(b, digits))),
          static_cast<std::uint32_t>(_mm_movemask_epi8(InRange(b, 'A', 'Z'))),
          static_cast<std::uint32_t>(_mm_movemask_epi8(InRange(b, 'a', 'z'))),
          static_cast<std::uint32_t>(_mm_movemask_epi8(digits))};
}

// The group holding the line's end, at byte `at`, with 0 to 15 bytes of
// it: the line's last 16 bytes taken in place and shifted down, or a
// short line copied into zeros, which are of no class. Past the line
// nothing is set.
GroupBits LastGroup(const unsigned char* data, size_t size, size_t at) {
  const size_t rest = size - at;
  if (rest == 0) return {0, 0, 0, 0};
  if (size < kGroup) {
    unsigned char bytes[kGroup] = {};
    std::memcpy(bytes, data, size);
    const GroupBits bits = ClassifyGroup(bytes);
    const std::uint32_t line = (std::uint32_t{1} << rest) - 1;
    return {bits.delimiter & line, bits.upper, bits.lower, bits.digit};
  }
  const GroupBits bits = ClassifyGroup(data + size - kGroup);
  const size_t shift = kGroup - rest;
  return {bits.delimiter >> shift, bits.upper >> shift, bits.lower >> shift,
          bits.digit >> shift};
}

}  // namespace

size_t ClassifyLineBySse2(std::string_view line, LineMasks& masks) {
  const auto* data = reinterpret_cast<const unsigned char*>(line.data());
  const size_t size = line.size();
  MaskWords<kGroup> words{masks};
  size_t at = 0;
  for (; at + kGroup <= size; at += kGroup)
    words.Add(ClassifyGroup(data + at), at);
  return words.Finish(LastGroup(data, size, at), at, size - at);
}

}  // namespace korvada::keyword_scan
#endif
