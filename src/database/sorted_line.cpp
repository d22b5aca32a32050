#include "database/sorted_line.h"

#include <charconv>
#include <optional>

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

// The digits of a plain number field, 1 to 9 of them, from `at` up to a
// space or `end`: what ParseNumber gives for it, at once. False for a
// field of any other shape.
bool ReadPlainNumber(const char*& at, const char* end, std::uint32_t& value) {
  const char* const start = at;
  value = 0;
  for (; at != end && *at != ' '; ++at) {
    const unsigned digit = static_cast<unsigned char>(*at) - unsigned{'0'};
    if (digit > 9) return false;
    value = value * 10 + digit;
  }
  return at != start && at - start <= 9;
}

// The line every run writes: four fields split by single spaces, the
// numbers plain decimal. Its fields are those the ExtractWord walk finds.
// A line of any other shape gives false and takes the walk. One pass over
// the short line: a search per field cost more, and so did an optional.
bool SplitPlainLine(std::string_view line, SortedFields& fields) {
  if (line.size() > ShortString::kMaxCapacity) return false;
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  const char* at = begin;
  while (at != end && *at != ' ') ++at;
  if (at == begin || at == end) return false;
  const char* const date = ++at;
  while (at != end && *at != ' ') ++at;
  if (at == date || at == end) return false;
  fields.keyword =
      std::string_view(begin, static_cast<size_t>(date - 1 - begin));
  fields.dateCode = std::string_view(date, static_cast<size_t>(at - date));
  std::uint32_t file_index;
  std::uint32_t paragraph_no;
  ++at;
  if (!ReadPlainNumber(at, end, file_index) || at == end) return false;
  ++at;
  if (!ReadPlainNumber(at, end, paragraph_no) || at != end) return false;
  fields.fileIndex = static_cast<std::uint16_t>(file_index & 0xFFFF);
  fields.paragraphNo = paragraph_no;
  return true;
}

}  // namespace

SortedFields SplitSortedLine(std::string_view line) {
  // Split twice per reference: the usual shape at once, the rest by the
  // walk, on views into the line.
  SortedFields fields;
  if (SplitPlainLine(line, fields)) return fields;
  fields = SortedFields();
  std::uint8_t pos = 1;
  fields.keyword = ExtractWord(line, " ", pos);
  fields.dateCode = ExtractWord(line, " ", pos);
  const std::string_view file_index = ExtractWord(line, " ", pos);
  const std::string_view paragraph_no = ExtractWord(line, " ", pos);
  fields.fileIndex =
      static_cast<std::uint16_t>(NumberOrOne(file_index) & 0xFFFF);
  fields.paragraphNo = ParagraphNumberOrOne(paragraph_no);
  return fields;
}

SortedReference ParseSortedLine(std::string_view line) {
  const SortedFields fields = SplitSortedLine(line);
  SortedReference reference;
  reference.keyword.Assign(fields.keyword);
  reference.dateCode.Assign(fields.dateCode);
  reference.fileIndex = fields.fileIndex;
  reference.paragraphNo = fields.paragraphNo;
  return reference;
}

std::string_view SortedKeyword(std::string_view line) {
  // A line that starts with its keyword, as every run writes them, has it
  // up to its first space: the walk's answer, found by one search.
  line = line.substr(0, ShortString::kMaxCapacity);
  if (!line.empty() && line[0] != ' ') return line.substr(0, line.find(' '));
  std::uint8_t pos = 1;
  return ExtractWord(line, " ", pos);
}

}  // namespace korvada
