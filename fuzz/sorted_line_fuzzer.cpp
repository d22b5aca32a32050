// ParseSortedLine on two kinds of line. Any bytes: the text fields are
// empty or whole space-separated tokens of the line's first 255 bytes, and
// a number is 1 or the value of one of those tokens. A reference line as
// the collection writes it (keyword, date code, file index, paragraph
// number): every field comes back, the date code without the space that
// the year 2000 gives it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/sorted_line.h"
#include "fuzz_check.h"
#include "text/number.h"
#include "text/string_ops.h"

namespace korvada {
namespace {

using fuzzing::Check;

std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  size_t start = 0;
  while ((start = line.find_first_not_of(' ', start)) != line.npos) {
    const size_t stop = std::min(line.find(' ', start), line.size());
    tokens.push_back(line.substr(start, stop - start));
    start = stop;
  }
  return tokens;
}

bool IsTokenOrEmpty(std::string_view field,
                    const std::vector<std::string_view>& tokens) {
  return field.empty() ||
         std::find(tokens.begin(), tokens.end(), field) != tokens.end();
}

// Paragraph numbers are also read as unsigned 32-bit decimals.
std::optional<std::uint32_t> UnsignedDecimal(std::string_view token) {
  if (token.empty() || !std::all_of(token.begin(), token.end(), [](char c) {
        return c >= '0' && c <= '9';
      })) {
    return std::nullopt;
  }
  token.remove_prefix(std::min(token.find_first_not_of('0'), token.size()));
  if (token.size() > 10) return std::nullopt;
  const std::uint64_t value =
      token.empty() ? 0 : std::stoull(std::string(token));
  if (value > 0xFFFFFFFF) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

bool IsOneOrTokenValue(std::uint32_t number, std::uint32_t mask,
                       bool unsigned_decimal,
                       const std::vector<std::string_view>& tokens) {
  return number == 1 ||
         std::any_of(tokens.begin(), tokens.end(), [=](std::string_view t) {
           std::optional<std::uint32_t> value = ParseNumber(t);
           if (unsigned_decimal && !value) value = UnsignedDecimal(t);
           return value && (*value & mask) == number;
         });
}

void CheckAnyLine(std::string_view line) {
  const std::vector<std::string_view> tokens = Tokens(line.substr(0, 255));
  const SortedReference reference = ParseSortedLine(line);
  Check(IsTokenOrEmpty(reference.keyword.view(), tokens), "keyword field");
  Check(IsTokenOrEmpty(reference.dateCode.view(), tokens), "date code field");
  Check(IsOneOrTokenValue(reference.fileIndex, 0xFFFF, false, tokens),
        "file index");
  Check(IsOneOrTokenValue(reference.paragraphNo, 0xFFFFFFFF, true, tokens),
        "paragraph number");
}

// Bytes 0 to 7 give the date, file index and paragraph number; the rest,
// without spaces and cut to a line's 80 characters, the keyword.
void CheckWrittenLine(const std::uint8_t* data, size_t size) {
  if (size < 8) return;
  const auto year = static_cast<std::uint16_t>(data[0] % 100);
  const auto month = static_cast<std::uint16_t>(1 + data[1] % 12);
  const auto day = static_cast<std::uint16_t>(1 + data[2] % 31);
  const auto file_index = static_cast<std::uint16_t>(1 + data[3]);
  const std::uint32_t paragraph_no =
      std::uint32_t{data[4]} | std::uint32_t{data[5]} << 8 |
      std::uint32_t{data[6]} << 16 | std::uint32_t{data[7]} << 24;
  std::string keyword(reinterpret_cast<const char*>(data) + 8, size - 8);
  std::erase(keyword, ' ');
  keyword.resize(std::min<size_t>(keyword.size(), 80));
  if (keyword.empty()) return;
  const std::string date_code = {DateChar(year), DateChar(month),
                                 DateChar(day)};
  const std::string line = keyword + " " + date_code + " " +
                           std::to_string(file_index) + " " +
                           std::to_string(paragraph_no);

  const SortedReference reference = ParseSortedLine(line);
  Check(reference.keyword.view() == keyword, "keyword comes back");
  Check(reference.dateCode.view() ==
            (year == 0 ? date_code.substr(1) : date_code),
        "date code comes back");
  Check(reference.fileIndex == file_index, "file index comes back");
  Check(reference.paragraphNo == paragraph_no, "paragraph number comes back");
}

}  // namespace
}  // namespace korvada

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace korvada;
  CheckAnyLine(std::string_view(reinterpret_cast<const char*>(data), size));
  CheckWrittenLine(data, size);
  return 0;
}
