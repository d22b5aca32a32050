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

// Where the keywords of a line lie in it. Trivial to make: a line costs
// no clearing of 39 entries.
struct KeywordSpans {
  std::array<std::uint8_t, kMaxWordsPerLine> start;
  std::array<std::uint8_t, kMaxWordsPerLine> length;
};

// The words of `line` that IsKeyword takes, in order, as SplitWordViews and
// IsKeyword find them; returns how many it put into `keywords`.
int FindKeywords(std::string_view line, KeywordSpans& keywords);

namespace keyword_scan {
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

// Two ways to fill `masks` for `line` (at most 255 bytes), giving the same
// bits: a table look-up per byte on any machine, and 16 bytes a step where
// the target has SSE2. Each returns how many words hold the line and the
// delimiter past it, and writes those and the clear one after them.
using ClassifyLine = size_t (*)(std::string_view line, LineMasks& masks);
size_t ClassifyLineByTable(std::string_view line, LineMasks& masks);
#if defined(__SSE2__)
size_t ClassifyLineBySse2(std::string_view line, LineMasks& masks);
constexpr ClassifyLine kClassifyLine = ClassifyLineBySse2;
#else
constexpr ClassifyLine kClassifyLine = ClassifyLineByTable;
#endif
// A third way, 32 bytes a step, on an x86-64 CPU that has AVX2; null on
// any other. FindKeywords takes it where it is there.
ClassifyLine Avx2ClassifyLine();

// FindKeywords's two ways, each giving its answers: byte by byte, and on
// bit masks of the line's classes (filled by `classify`), which leaves to
// the first a line of more than 39 words (returning -1).
int FindKeywordsByteByByte(std::string_view line, KeywordSpans& keywords);
int FindKeywordsByMasks(std::string_view line, KeywordSpans& keywords,
                        ClassifyLine classify = kClassifyLine);
}  // namespace keyword_scan

// Calls `keyword(word)` for each of them: the harvest's inner loop.
template <typename Keyword>
void ForEachKeyword(std::string_view line, Keyword keyword) {
  KeywordSpans found;
  const int count = FindKeywords(line, found);
  for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
    keyword(line.substr(found.start[i], found.length[i]));
  }
}

}  // namespace korvada
