#include "database/sorted_line.h"

#include "text/number.h"
#include "text/string_ops.h"

namespace korvada {

namespace {
std::uint32_t NumberOrOne(std::string_view text) {
  return ParseNumber(text, /*allow_leading_spaces=*/true).value_or(1);
}
}  // namespace

SortedReference ParseSortedLine(std::string_view line) {
  // Views into the line: it is parsed twice per reference.
  SortedReference reference;
  std::uint8_t pos = 1;
  reference.keyword.Assign(ExtractWord(line, " ", pos));
  reference.dateCode.Assign(ExtractWord(line, " ", pos));
  const std::string_view file_index = ExtractWord(line, " ", pos);
  const std::string_view paragraph_no = ExtractWord(line, " ", pos);
  reference.fileIndex =
      static_cast<std::uint16_t>(NumberOrOne(file_index) & 0xFFFF);
  reference.paragraphNo = NumberOrOne(paragraph_no);
  return reference;
}

}  // namespace korvada
