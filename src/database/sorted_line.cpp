#include "database/sorted_line.h"

#include <charconv>

#include "text/number.h"
#include "text/string_ops.h"

namespace korvada {

namespace {
std::uint32_t NumberOrOne(std::string_view text) {
  return ParseNumber(text, /*allow_leading_spaces=*/true).value_or(1);
}

// The collection writes paragraph numbers as unsigned 32-bit decimals, past
// the signed limit of the number syntax.
std::uint32_t ParagraphNumberOrOne(std::string_view text) {
  std::uint32_t value;
  const char* const end = text.data() + text.size();
  const std::from_chars_result read = std::from_chars(text.data(), end, value);
  if (read.ec == std::errc() && read.ptr == end) return value;
  return NumberOrOne(text);
}
}  // namespace

SortedReference ParseSortedLine(std::string_view line) {
  const ShortString source(ShortString::kMaxCapacity, line);
  SortedReference reference;
  ShortString file_index;
  ShortString paragraph_no;
  std::uint8_t pos = 1;
  ExtractWord(reference.keyword, source, " ", pos);
  ExtractWord(reference.dateCode, source, " ", pos);
  ExtractWord(file_index, source, " ", pos);
  ExtractWord(paragraph_no, source, " ", pos);
  reference.fileIndex =
      static_cast<std::uint16_t>(NumberOrOne(file_index.view()) & 0xFFFF);
  reference.paragraphNo = ParagraphNumberOrOne(paragraph_no.view());
  return reference;
}

}  // namespace korvada
