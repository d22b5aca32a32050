#pragma once

#include <cstdint>
#include <string_view>

#include "text/short_string.h"

namespace korvada {

// The fields of one KEYWORDS.SRT line.
struct SortedReference {
  ShortString keyword;
  ShortString dateCode;
  std::uint16_t fileIndex = 1;
  std::uint32_t paragraphNo = 1;
};

// The same fields as views into the line they were split from.
struct SortedFields {
  std::string_view keyword;
  std::string_view dateCode;
  std::uint16_t fileIndex = 1;
  std::uint32_t paragraphNo = 1;
};

// Splits a line (taken with capacity 255) into four space-separated words;
// a field past the end of the line is taken from its start again. A number
// that does not parse gives 1; the file index keeps its low 16 bits.
SortedFields SplitSortedLine(std::string_view line);
// As SplitSortedLine, with the text fields copied.
SortedReference ParseSortedLine(std::string_view line);
// The keyword field alone, as ParseSortedLine finds it, as a view into
// `line`.
std::string_view SortedKeyword(std::string_view line);

}  // namespace korvada
