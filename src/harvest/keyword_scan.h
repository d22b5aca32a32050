#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "harvest/keyword.h"
#include "harvest/line_masks.h"

namespace korvada {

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
// FindKeywords's two ways, each giving its answers: byte by byte, and on
// bit masks of the line's classes (filled by `classify`), which leaves to
// the first a line of more than 39 words (returning -1).
int FindKeywordsByteByByte(std::string_view line, KeywordSpans& keywords);
int FindKeywordsByMasks(std::string_view line, KeywordSpans& keywords,
                        ClassifyLine classify);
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
