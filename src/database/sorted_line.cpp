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

// A field of 1 to 9 decimal digits: what ParseNumber gives for it, at once.
std::optional<std::uint32_t> PlainNumber(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

// The line every run writes: four fields split by single spaces, the
// numbers plain decimal. Its fields are those the ExtractWord walk finds.
// A line of any other shape gives nothing and takes the walk.
std::optional<SortedFields> SplitPlainLine(std::string_view line) {
  if (line.size() > ShortString::kMaxCapacity) return std::nullopt;
  // One pass over the short line: a search per field cost more.
  size_t ends[3];
  size_t found = 0;
  for (size_t i = 0; i < line.size() && found < 3; ++i) {
    if (line[i] == ' ') ends[found++] = i;
  }
  if (found < 3 || ends[0] == 0 || ends[1] == ends[0] + 1 ||
      ends[2] == ends[1] + 1) {
    return std::nullopt;
  }
  const std::optional<std::uint32_t> file_index =
      PlainNumber(line.substr(ends[1] + 1, ends[2] - ends[1] - 1));
  const std::optional<std::uint32_t> paragraph_no =
      PlainNumber(line.substr(ends[2] + 1));
  if (!file_index || !paragraph_no) return std::nullopt;
  SortedFields fields;
  fields.keyword = line.substr(0, ends[0]);
  fields.dateCode = line.substr(ends[0] + 1, ends[1] - ends[0] - 1);
  fields.fileIndex = static_cast<std::uint16_t>(*file_index & 0xFFFF);
  fields.paragraphNo = *paragraph_no;
  return fields;
}

}  // namespace

SortedFields SplitSortedLine(std::string_view line) {
  // Split twice per reference: the usual shape at once, the rest by the
  // walk, on views into the line.
  if (const std::optional<SortedFields> plain = SplitPlainLine(line)) {
    return *plain;
  }
  SortedFields fields;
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
