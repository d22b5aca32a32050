#pragma once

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

constexpr int kKeyWidth = 20;
enum : std::uint8_t { kDelimiter = 1, kUpper = 2, kLower = 4, kDigit = 8 };

// Each byte's classes: a delimiter, or the letters and digits that the
// keyword test counts.
extern const std::array<std::uint8_t, 256> kByteClasses;

}  // namespace keyword_scan

// Calls `keyword(word)` for each word of `line` that IsKeyword takes, in
// order, as SplitWordViews and IsKeyword find them: the harvest's inner
// loop, which looked at each byte twice that way.
template <typename Keyword>
void ForEachKeyword(std::string_view line, Keyword keyword) {
  using namespace keyword_scan;
  line = line.substr(0, static_cast<size_t>(ShortString::kMaxCapacity));
  const auto classes = [&](size_t i) {
    return kByteClasses[static_cast<unsigned char>(line[i])];
  };
  size_t i = 0;
  for (int count = 0; count < kMaxWordsPerLine; ++count) {
    while (i < line.size() && (classes(i) & kDelimiter) != 0) ++i;
    if (i == line.size()) return;
    const size_t start = i;
    std::uint8_t seen = 0;  // the classes among the first 20 bytes
    int digits = 0;
    for (; i < line.size(); ++i) {
      const std::uint8_t c = classes(i);
      if ((c & kDelimiter) != 0) break;
      if (i - start < kKeyWidth) {
        seen |= c;
        digits += (c & kDigit) != 0;
      }
    }
    const std::string_view word = line.substr(start, i - start);
    const bool callsign = word.size() > 3 && (seen & kUpper) != 0 &&
                          (seen & kLower) == 0 && digits >= 1 && digits <= 2;
    if (callsign || IsSpecialWord(word)) keyword(word);
  }
}

}  // namespace korvada
