#include "harvest/keyword_scan.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "harvest/sse2_classifier.h"
#include "harvest/table_classifier.h"
#include "text/char_class.h"
#include "text/short_string.h"

namespace korvada {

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
    table[byte] = IsWordDelimiter(static_cast<char>(byte)) ? kDelimiterBit
                  : IsUpper(byte)                          ? kUpperOne
                  : IsLower(byte)                          ? kLowerOne
                  : IsDigit(byte)                          ? kDigitOne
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

// The bits set in the first `words`, by a SWAR population count:
// std::popcount is a library call on baseline x86-64. Here the words' byte
// sums (at most 8 each) are added first, and summed once.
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

// The build's way: the table's on a target without SSE2.
#if defined(__SSE2__)
constexpr ClassifyLine kClassifyLine = ClassifyLineBySse2;
#else
constexpr ClassifyLine kClassifyLine = ClassifyLineByTable;
#endif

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
  // letters, found bit-parallel by carry propagation: a carry from a
  // word's start runs over its bytes that are not upper-case and stops on
  // the first that is, or at the word's end.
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
      line, keywords, keyword_scan::kClassifyLine);
  return found >= 0 ? found
                    : keyword_scan::FindKeywordsByteByByte(line, keywords);
}

}  // namespace korvada
