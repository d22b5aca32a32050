#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "text/short_string.h"

namespace korvada {

// The 20 characters that separate words. Tab, digits, letters, * # & + @
// and codes 128 to 255 are not among them.
constexpr std::string_view WordDelimiters = " ,.;!?:-='()\"[]<>/\\_";
static_assert(WordDelimiters.size() == 20);

constexpr int kMaxWordsPerLine = 39;
// A word's first 20 characters decide whether it is a keyword.
constexpr size_t kKeyWidth = 20;

// One look-up per byte instead of a search of the delimiter set: the split
// is the harvest's inner loop.
inline constexpr std::array<bool, 256> kIsWordDelimiter = [] {
  std::array<bool, 256> table{};
  for (const char c : WordDelimiters)
    table[static_cast<unsigned char>(c)] = true;
  return table;
}();

inline bool IsWordDelimiter(char c) {
  return kIsWordDelimiter[static_cast<unsigned char>(c)];
}

// The non-empty words of `line` (taken with capacity 255), at most 39; the
// rest of the line is not looked at.
std::vector<ShortString> SplitWords(std::string_view line);

// The same words as views into `line`.
using LineWords = std::array<std::string_view, kMaxWordsPerLine>;
// Fills the first entries of `words` as SplitWords would; returns how many.
int SplitWordViews(std::string_view line, LineWords& words);

// On the first 20 characters: more than 3 characters, upper-case letters, no
// lower-case letter and one or two digits; or one of the special words.
bool IsKeyword(std::string_view word);
// "DXCC", "DXAC" or "QSL", exactly (on the first 20 characters).
bool IsSpecialWord(std::string_view word);

}  // namespace korvada
