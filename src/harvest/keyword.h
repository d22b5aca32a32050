#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/short_string.h"

namespace korvada {

// The 20 characters that separate words. Tab, digits, letters, * # & + @
// and codes 128 to 255 are not among them.
constexpr std::string_view WordDelimiters = " ,.;!?:-='()\"[]<>/\\_";
static_assert(WordDelimiters.size() == 20);

constexpr int kMaxWordsPerLine = 39;

// The non-empty words of `line` (taken with capacity 255), at most 39; the
// rest of the line is not looked at.
std::vector<ShortString> SplitWords(std::string_view line);

// The same words as views into `line`, for the harvest's inner loop.
using LineWords = std::array<std::string_view, kMaxWordsPerLine>;
// Fills the first entries of `words` as SplitWords would; returns how many.
int SplitWordViews(std::string_view line, LineWords& words);

// On the first 20 characters: more than 3 characters, upper-case letters, no
// lower-case letter and one or two digits; or one of the special words.
bool IsKeyword(std::string_view word);
// "DXCC", "DXAC" or "QSL", exactly (on the first 20 characters).
bool IsSpecialWord(std::string_view word);

namespace keyword_scan {

constexpr size_t kKeyWidth = 20;
// Each byte's weight: one in the field of its class (upper-case letter,
// lower-case letter, digit), or the delimiter bit. Summed over a word's
// first 20 bytes, at most 20 in a field, one addition per byte counts all
// three classes.
constexpr std::uint32_t kUpperOne = 1;
constexpr std::uint32_t kLowerOne = 1 << 8;
constexpr std::uint32_t kDigitOne = 1 << 16;
constexpr std::uint32_t kDelimiterBit = 1u << 31;
extern const std::array<std::uint32_t, 256> kByteWeights;

}  // namespace keyword_scan

// Calls `keyword(word)` for each word of `line` that IsKeyword takes, in
// order, as SplitWordViews and IsKeyword find them: the harvest's inner
// loop, which looked at each byte twice that way.
template <typename Keyword>
void ForEachKeyword(std::string_view line, Keyword keyword) {
  using namespace keyword_scan;
  line = line.substr(0, static_cast<size_t>(ShortString::kMaxCapacity));
  const size_t size = line.size();
  const auto weight = [&](size_t i) {
    return kByteWeights[static_cast<unsigned char>(line[i])];
  };
  size_t i = 0;
  for (int count = 0; count < kMaxWordsPerLine; ++count) {
    while (i < size && (weight(i) & kDelimiterBit) != 0) ++i;
    if (i == size) return;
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
    // Upper-case and no lower-case: then one or two digits make a
    // callsign, and none may make a special word.
    if ((sum & 0xFF) == 0 || (sum & 0xFF00) != 0) continue;
    const std::uint32_t digits = sum >> 16;
    const std::string_view word = line.substr(start, i - start);
    if (digits >= 1 && digits <= 2 ? word.size() > 3 : IsSpecialWord(word)) {
      keyword(word);
    }
  }
}

}  // namespace korvada
