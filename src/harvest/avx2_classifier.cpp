#include "harvest/avx2_classifier.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace korvada::keyword_scan {

namespace {

// Built for AVX2 whatever the target, and used only where the CPU has it.
// A byte's classes come from two table look-ups, by its high and by its
// low four bits, and-ed: each bit below stands for a block of bytes that
// is the same four high bits with a set of low ones. Bytes from 0x80 on
// have none.
constexpr std::uint8_t kUpper4 = 0x01;    // 0x41 to 0x4F
constexpr std::uint8_t kUpper5 = 0x02;    // 0x50 to 0x5A
constexpr std::uint8_t kLower6 = 0x04;    // 0x61 to 0x6F
constexpr std::uint8_t kLower7 = 0x08;    // 0x70 to 0x7A
constexpr std::uint8_t kPunct2 = 0x10;    // space ! " ' ( ) , - . /
constexpr std::uint8_t kPunct3 = 0x20;    // : ; < = > ?
constexpr std::uint8_t kPunct5 = 0x40;    // [ \ ] _
constexpr std::uint8_t kDigitBit = 0x80;  // 0x30 to 0x39, the sign bit
constexpr std::uint8_t kUpperBits = kUpper4 | kUpper5;
constexpr std::uint8_t kLowerBits = kLower6 | kLower7;
constexpr std::uint8_t kDelimiterBits = kPunct2 | kPunct3 | kPunct5;

// The tables, once for each half of the register, which looks up in its
// own half.
struct alignas(32) NibbleTable {
  std::uint8_t bits[32];
};
constexpr NibbleTable TwoHalves(const std::array<std::uint8_t, 16>& half) {
  NibbleTable table{};
  for (size_t i = 0; i < 32; ++i) table.bits[i] = half[i % 16];
  return table;
}
constexpr NibbleTable kByHighNibble =
    TwoHalves({0, 0, kPunct2, kDigitBit | kPunct3, kUpper4, kUpper5 | kPunct5,
               kLower6, kLower7, 0, 0, 0, 0, 0, 0, 0, 0});
constexpr NibbleTable kByLowNibble = [] {
  std::array<std::uint8_t, 16> half{};
  for (unsigned low = 0; low < 16; ++low) {
    const auto in = [&](unsigned first, unsigned last) {
      return low >= first && low <= last;
    };
    const auto bit = [](bool set, std::uint8_t b) {
      return static_cast<std::uint8_t>(set ? b : 0);
    };
    half[low] = static_cast<std::uint8_t>(
        bit(in(1, 15), kUpper4) | bit(in(0, 10), kUpper5) |
        bit(in(1, 15), kLower6) | bit(in(0, 10), kLower7) |
        bit(in(0, 9), kDigitBit) | bit(!in(3, 6) && !in(10, 11), kPunct2) |
        bit(in(10, 15), kPunct3) | bit(in(11, 13) || low == 15, kPunct5));
  }
  return TwoHalves(half);
}();

constexpr size_t kWideGroup = 32;

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Table(
    const NibbleTable& table) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(table.bits));
}

// The byte's mask where it has some of `bits` (none of them the sign bit):
// adding 0x7F sets the sign bit just then.
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint32_t AnyOf(
    __m256i classes, std::uint8_t bits) {
  const __m256i some =
      _mm256_and_si256(classes, _mm256_set1_epi8(static_cast<char>(bits)));
  return static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_add_epi8(some, _mm256_set1_epi8(0x7F))));
}

[[gnu::target("avx2"), gnu::always_inline]] inline GroupBits ClassifyWideGroup(
    const unsigned char* bytes) {
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  const __m256i low_nibbles = _mm256_set1_epi8(0x0F);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(b, 4), low_nibbles);
  const __m256i low = _mm256_and_si256(b, low_nibbles);
  const __m256i classes =
      _mm256_and_si256(_mm256_shuffle_epi8(Table(kByHighNibble), high),
                       _mm256_shuffle_epi8(Table(kByLowNibble), low));
  return {AnyOf(classes, kDelimiterBits), AnyOf(classes, kUpperBits),
          AnyOf(classes, kLowerBits),
          static_cast<std::uint32_t>(_mm256_movemask_epi8(classes))};
}

// A line of fewer than 32 bytes, copied into zeros, which are of no class:
// apart, so that the loop's caller needs no buffer of its own.
[[gnu::target("avx2"), gnu::noinline]] GroupBits ClassifyShortLine(
    const unsigned char* data, size_t size) {
  alignas(32) unsigned char bytes[kWideGroup] = {};
  std::memcpy(bytes, data, size);
  GroupBits bits = ClassifyWideGroup(bytes);
  bits.delimiter &= (std::uint32_t{1} << size) - 1;
  return bits;
}

// ClassifyLineBySse2 32 bytes a step: half the steps, each of them in
// fewer instructions.
[[gnu::target("avx2")]] size_t ClassifyLineByAvx2(std::string_view line,
                                                  LineMasks& masks) {
  const auto* data = reinterpret_cast<const unsigned char*>(line.data());
  const size_t size = line.size();
  MaskWords<kWideGroup> words{masks};
  size_t at = 0;
  for (; at + kWideGroup <= size; at += kWideGroup) {
    words.Add(ClassifyWideGroup(data + at), at);
  }
  // The group holding the line's end, with 0 to 31 of its bytes: the
  // line's last 32 taken in place and shifted down, or a short line.
  const size_t rest = size - at;
  GroupBits bits = {0, 0, 0, 0};
  if (rest != 0 && size < kWideGroup) {
    bits = ClassifyShortLine(data, size);
  } else if (rest != 0) {
    bits = ClassifyWideGroup(data + size - kWideGroup);
    const size_t past = kWideGroup - rest;
    bits = {bits.delimiter >> past, bits.upper >> past, bits.lower >> past,
            bits.digit >> past};
  }
  return words.Finish(bits, at, rest);
}

}  // namespace

ClassifyLine Avx2ClassifyLine() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? ClassifyLineByAvx2 : nullptr;
}

}  // namespace korvada::keyword_scan
#else
namespace korvada::keyword_scan {

ClassifyLine Avx2ClassifyLine() { return nullptr; }

}  // namespace korvada::keyword_scan
#endif
