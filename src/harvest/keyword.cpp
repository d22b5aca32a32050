#include "harvest/keyword.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "text/char_class.h"

namespace korvada {

namespace {
constexpr size_t kKeyWidth = 20;

constexpr std::array<bool, 256> BuildDelimiterTable() {
  std::array<bool, 256> table{};
  for (const char c : WordDelimiters)
    table[static_cast<unsigned char>(c)] = true;
  return table;
}
// One look-up per byte instead of a search of the delimiter set: the split
// is the harvest's inner loop.
constexpr std::array<bool, 256> kIsDelimiter = BuildDelimiterTable();

bool IsDelimiter(char c) { return kIsDelimiter[static_cast<unsigned char>(c)]; }
}  // namespace

namespace keyword_scan {

namespace {

// Each byte's weight: one in the field of its class (upper-case letter,
// lower-case letter, digit), or the delimiter bit. Summed over a word's
// first 20 bytes, at most 20 in a field, one addition per byte counts all
// three classes.
constexpr std::uint32_t kUpperOne = 1;
constexpr std::uint32_t kLowerOne = 1 << 8;
constexpr std::uint32_t kDigitOne = 1 << 16;
constexpr std::uint32_t kDelimiterBit = 1u << 31;
const std::array<std::uint32_t, 256> kByteWeights = [] {
  std::array<std::uint32_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const auto byte = static_cast<unsigned char>(c);
    table[byte] = IsDelimiter(static_cast<char>(byte)) ? kDelimiterBit
                  : IsUpper(byte)                      ? kUpperOne
                  : IsLower(byte)                      ? kLowerOne
                  : IsDigit(byte)                      ? kDigitOne
                                                       : 0;
  }
  return table;
}();

// Upper-case and no lower-case among the first 20 bytes: then one or two
// digits there make a callsign, and none may make a special word.
bool TakesWord(std::string_view word, bool upper, bool lower, bool no_digit,
               bool one_or_two_digits) {
  if (!upper || lower) return false;
  return one_or_two_digits ? word.size() > 3 : no_digit && IsSpecialWord(word);
}

// A word's first four bytes as one number; past the end of a shorter
// word its last byte is repeated.
constexpr std::uint32_t FirstFourBytes(std::string_view word) {
  const auto byte = [&](size_t k) {
    return std::uint32_t{
        static_cast<unsigned char>(word[std::min(k, word.size() - 1)])};
  };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

// IsSpecialWord for a word of at least one byte, in compares that need
// no branch.
bool IsSpecialWithoutBranch(std::string_view word) {
  const std::uint32_t bytes = FirstFourBytes(word);
  const unsigned three = word.size() == 3;
  const unsigned four = word.size() == 4;
  const unsigned qsl = bytes == FirstFourBytes("QSL");
  const unsigned dxcc = bytes == FirstFourBytes("DXCC");
  const unsigned dxac = bytes == FirstFourBytes("DXAC");
  return ((three & qsl) | (four & (dxcc | dxac))) != 0;
}

void Keep(KeywordSpans& keywords, int i, size_t start, size_t length) {
  keywords.start[static_cast<size_t>(i)] = static_cast<std::uint8_t>(start);
  keywords.length[static_cast<size_t>(i)] = static_cast<std::uint8_t>(length);
}

// Bytes are classified 16 at a time, without a branch: each byte's table
// entry holds its classes in four 16-bit fields, shifted to the byte's
// place and or-ed.
constexpr size_t kGroup = 16;
constexpr std::uint64_t kField = 0xFFFF;
const std::array<std::uint64_t, 256> kClassFields = [] {
  std::array<std::uint64_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const auto byte = static_cast<unsigned char>(c);
    table[byte] = (IsDelimiter(static_cast<char>(byte)) ? 1 : 0) |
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

// The bits of `mask` from `i` on, as the low bits of one word.
std::uint64_t BitsFrom(const LineMask& mask, size_t i) {
  const size_t word = i / 64;
  const size_t shift = i % 64;
  // In two steps: a shift by 64 is not defined.
  return mask[word] >> shift | (mask[word + 1] << 1) << (63 - shift);
}

// The bits of `mask` up to `i`, as the high bits of one word: bit 63 for
// bit `i`.
std::uint64_t BitsUpTo(const LineMask& mask, size_t i) {
  const size_t word = i / 64;
  const size_t shift = i % 64;
  const std::uint64_t below = word > 0 ? mask[word - 1] : 0;
  return mask[word] << (63 - shift) | (below >> shift) >> 1;
}

// The first bit set at or after `i` among the first `words`, or 64 * words.
size_t NextSet(const LineMask& mask, size_t words, size_t i) {
  for (size_t word = i / 64; word < words; ++word) {
    std::uint64_t bits = mask[word];
    if (word == i / 64) bits &= ~std::uint64_t{0} << (i % 64);
    if (bits != 0) {
      return word * 64 + static_cast<size_t>(std::countr_zero(bits));
    }
  }
  return 64 * words;
}

// The bits set in the first `words`. std::popcount is a library call on
// baseline x86-64: here the words' byte sums (at most 8 each) are added first,
// and summed once.
int CountBits(const LineMask& mask, size_t words) {
  std::uint64_t bytes = 0;
  for (size_t w = 0; w < words; ++w) {
    std::uint64_t x = mask[w];
    x -= x >> 1 & 0x5555555555555555;
    x = (x & 0x3333333333333333) + (x >> 2 & 0x3333333333333333);
    bytes += (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0F;
  }
  // Each byte holds at most 32; their sum, up to 256, needs more than the
  // top byte of the product, so it is taken in two halves.
  const std::uint64_t halves =
      (bytes & 0x00FF00FF00FF00FF) + (bytes >> 8 & 0x00FF00FF00FF00FF);
  return static_cast<int>((halves * 0x0001000100010001) >> 48);
}

// Keeps word `start` to `end` of `line` and counts it when it is taken:
// `digit` and `lower` hold the classes of the bytes from `start` on.
// Inlined into both finders: it runs for most words of a bulletin.
[[gnu::always_inline]] inline void KeepWord(std::string_view line, size_t start,
                                            size_t end, std::uint64_t digit,
                                            std::uint64_t lower,
                                            KeywordSpans& keywords,
                                            int& found) {
  const size_t length = end - start;
  // The classes of the first 20 bytes count.
  const std::uint64_t window =
      (std::uint64_t{1} << std::min(length, kKeyWidth)) - 1;
  const std::uint64_t digits = digit & window;
  const std::uint64_t past_first = digits & (digits - 1);
  const bool callsign = ((lower & window) == 0) & (digits != 0) &
                        ((past_first & (past_first - 1)) == 0) & (length > 3);
  // Kept in any case and counted when taken: whether a word is taken is
  // guessed too badly for a branch to pay.
  Keep(keywords, found, start, length);
  found += callsign | IsSpecialWithoutBranch(line.substr(start, length));
}

// FindKeywordsByMasks for a line of fewer than 64 bytes, held in one word
// of each mask, past its end by delimiters.
int FindKeywordsInOneWord(std::string_view line, const LineMasks& masks,
                          KeywordSpans& keywords) {
  const std::uint64_t delimiter = masks.delimiter[0];
  const std::uint64_t upper = masks.upper[0];
  const std::uint64_t after_delimiter = delimiter << 1 | 1;
  const std::uint64_t starts = ~delimiter & after_delimiter;
  const std::uint64_t ends = delimiter & ~after_delimiter;
  const std::uint64_t firsts = ((~delimiter & ~upper) + starts) & upper;
  int found = 0;
  for (std::uint64_t bits = firsts; bits != 0; bits &= bits - 1) {
    const auto at = static_cast<size_t>(std::countr_zero(bits));
    const auto before =
        static_cast<size_t>(std::countl_zero(starts << (63 - at)));
    if (before >= kKeyWidth) continue;
    const size_t start = at - before;
    const size_t end = at + static_cast<size_t>(std::countr_zero(ends >> at));
    KeepWord(line, start, end, masks.digit[0] >> start, masks.lower[0] >> start,
             keywords, found);
  }
  return found;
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

#if defined(__SSE2__)
namespace {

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
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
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
#else
ClassifyLine Avx2ClassifyLine() { return nullptr; }
#endif

namespace {
// Chosen once, for the CPU the run is on.
const ClassifyLine kHostClassifyLine = [] {
  const ClassifyLine avx2 = Avx2ClassifyLine();
  return avx2 != nullptr ? avx2 : kClassifyLine;
}();
}  // namespace

int FindKeywordsByteByByte(std::string_view line, KeywordSpans& keywords) {
  line = line.substr(0, static_cast<size_t>(ShortString::kMaxCapacity));
  const size_t size = line.size();
  const auto weight = [&](size_t i) {
    return kByteWeights[static_cast<unsigned char>(line[i])];
  };
  int found = 0;
  size_t i = 0;
  for (int count = 0; count < kMaxWordsPerLine; ++count) {
    while (i < size && (weight(i) & kDelimiterBit) != 0) ++i;
    if (i == size) break;
    const size_t start = i;
    const size_t window_end = std::min(size, start + kKeyWidth);
    std::uint32_t sum = 0;  // the classes of the first 20 bytes, counted
    for (; i < window_end; ++i) {
      const std::uint32_t w = weight(i);
      if ((w & kDelimiterBit) != 0) break;
      sum += w;
    }
    if (i == window_end) {
      while (i < size && (weight(i) & kDelimiterBit) == 0) ++i;
    }
    const std::uint32_t digits = sum >> 16;
    const std::string_view word = line.substr(start, i - start);
    if (TakesWord(word, (sum & 0xFF) != 0, (sum & 0xFF00) != 0, digits == 0,
                  digits >= 1 && digits <= 2)) {
      Keep(keywords, found++, start, word.size());
    }
  }
  return found;
}

int FindKeywordsByMasks(std::string_view line, KeywordSpans& keywords,
                        ClassifyLine classify) {
  line = line.substr(0, static_cast<size_t>(ShortString::kMaxCapacity));
  LineMasks masks;
  const size_t words = classify(line, masks);
  if (line.size() < 64) return FindKeywordsInOneWord(line, masks, keywords);
  // Where words start (a byte after a delimiter or the line's start), end
  // (a delimiter after a byte of a word), and their first upper-case
  // letters: a carry from a word's start runs over its bytes that are not
  // upper-case and stops on the first that is, or at the word's end.
  LineMask starts, ends, firsts;
  std::uint64_t after_delimiter_in = 1, carry = 0;
  for (size_t w = 0; w < words; ++w) {
    const std::uint64_t delimiter = masks.delimiter[w];
    const std::uint64_t after_delimiter = delimiter << 1 | after_delimiter_in;
    after_delimiter_in = delimiter >> 63;
    starts[w] = ~delimiter & after_delimiter;
    ends[w] = delimiter & ~after_delimiter;
    const std::uint64_t others = ~delimiter & ~masks.upper[w];
    const std::uint64_t sum = others + starts[w];
    const std::uint64_t run = sum + carry;
    carry = (sum < others) | (run < sum);
    firsts[w] = run & masks.upper[w];
  }
  starts[words] = ends[words] = 0;
  // Forty words take 79 bytes at least: only a longer line can hold more
  // than 39.
  if (line.size() >= 2 * kMaxWordsPerLine + 1 &&
      CountBits(starts, words) > kMaxWordsPerLine) {
    return -1;
  }
  // Only a word with an upper-case letter can be taken: each is looked at
  // from its first one, and the line's other words never.
  int found = 0;
  for (size_t w = 0; w < words; ++w) {
    for (std::uint64_t bits = firsts[w]; bits != 0; bits &= bits - 1) {
      const size_t at = w * 64 + static_cast<size_t>(std::countr_zero(bits));
      // Its first upper-case letter must be among its first 20 bytes.
      const auto before =
          static_cast<size_t>(std::countl_zero(BitsUpTo(starts, at)));
      if (before >= kKeyWidth) continue;
      const size_t start = at - before;
      const std::uint64_t ends_on = BitsFrom(ends, at);
      const size_t end =
          ends_on != 0 ? at + static_cast<size_t>(std::countr_zero(ends_on))
                       : NextSet(ends, words, at);
      KeepWord(line, start, end, BitsFrom(masks.digit, start),
               BitsFrom(masks.lower, start), keywords, found);
    }
  }
  return found;
}

}  // namespace keyword_scan

int FindKeywords(std::string_view line, KeywordSpans& keywords) {
  const int found = keyword_scan::FindKeywordsByMasks(
      line, keywords, keyword_scan::kHostClassifyLine);
  return found >= 0 ? found
                    : keyword_scan::FindKeywordsByteByByte(line, keywords);
}

// Splitting at every delimiter and dropping the empty pieces gives what
// ExtractToken's position walk gives: on at most 255 bytes its position
// only wraps past the last byte, where nothing is left to find.
int SplitWordViews(std::string_view line, LineWords& words) {
  line = line.substr(0, static_cast<size_t>(ShortString::kMaxCapacity));
  int count = 0;
  size_t i = 0;
  while (count < kMaxWordsPerLine) {
    while (i < line.size() && IsDelimiter(line[i])) ++i;
    if (i == line.size()) break;
    const size_t start = i;
    while (i < line.size() && !IsDelimiter(line[i])) ++i;
    words[static_cast<size_t>(count++)] = line.substr(start, i - start);
  }
  return count;
}

std::vector<ShortString> SplitWords(std::string_view line) {
  LineWords views;
  const int count = SplitWordViews(line, views);
  std::vector<ShortString> words;
  words.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    words.emplace_back(ShortString::kMaxCapacity,
                       views[static_cast<size_t>(i)]);
  }
  return words;
}

bool IsSpecialWord(std::string_view word) {
  word = word.substr(0, kKeyWidth);
  return word == "DXCC" || word == "DXAC" || word == "QSL";
}

bool IsKeyword(std::string_view word) {
  const std::string_view w = word.substr(0, kKeyWidth);
  int upper = 0, lower = 0, digits = 0;
  if (w.size() > 3) {
    for (size_t i = 0; i < w.size() && lower == 0; ++i) {
      const unsigned char c = static_cast<unsigned char>(w[i]);
      if (IsUpper(c)) {
        ++upper;
      } else if (IsLower(c)) {
        ++lower;
      } else if (IsDigit(c)) {
        ++digits;
      }
    }
  }
  const bool callsign_shape =
      upper > 0 && lower == 0 && digits >= 1 && digits <= 2 && w.size() > 3;
  return callsign_shape || IsSpecialWord(w);
}

}  // namespace korvada
