#include "database/sorted_line.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <random>
#include <string>

#include "text/number.h"
#include "text/string_ops.h"

namespace korvada {
namespace {

TEST(ParseSortedLine, SplitsTheFourFields) {
  struct Case {
    std::string line;
    std::string keyword;
    std::string date_code;
    std::uint16_t file_index;
    std::uint32_t paragraph_no;
  };
  const Case cases[] = {
      {"Q1AB 8#* 1 3", "Q1AB", "8#*", 1, 3},
      {"Q1AB   8#*   12    345", "Q1AB", "8#*", 12, 345},
      {"  Q1AB 8#* 2 7", "Q1AB", "8#*", 2, 7},
      // Past the end of the line the fields start again from its beginning.
      {"Q1AB 8#* 7", "Q1AB", "8#*", 7, 1},
      {"Q1AB 8#*", "Q1AB", "8#*", 1, 1},
      {"5 8#* 7", "5", "8#*", 7, 5},
      {"", "", "", 1, 1},
      {"Q1AB 8#* x 1y", "Q1AB", "8#*", 1, 1},
      {"Q1AB 8#* $10 $1f", "Q1AB", "8#*", 16, 31},
      {"Q1AB 8#* +5 -0", "Q1AB", "8#*", 5, 0},
      // Year 2000: the date code starts with a space.
      {"Q1AB  !! 1 3", "Q1AB", "!!", 1, 3},
      {"Q1AB 8#* 65537 3", "Q1AB", "8#*", 1, 3},
      {"Q1AB 8#* 65536 3", "Q1AB", "8#*", 0, 3},
      {"Q1AB 8#* -1 70000", "Q1AB", "8#*", 65535, 70000},
      {"Q1AB 8#* 1 2147483647", "Q1AB", "8#*", 1, 2147483647u},
      // Paragraph numbers are written as unsigned 32-bit decimals.
      {"Q1AB 8#* 1 2147483648", "Q1AB", "8#*", 1, 2147483648u},
      {"Q1AB 8#* 1 4294967295", "Q1AB", "8#*", 1, 4294967295u},
      {"Q1AB 8#* 1 4294967296", "Q1AB", "8#*", 1, 1},
      {"Q1AB 8#* 2147483648 3", "Q1AB", "8#*", 1, 3},
      {"Q1AB 8#* 1 $FFFFFFFF", "Q1AB", "8#*", 1, 4294967295u},
  };
  for (const Case& c : cases) {
    const SortedReference r = ParseSortedLine(c.line);
    EXPECT_EQ(r.keyword.view(), c.keyword) << c.line;
    EXPECT_EQ(r.dateCode.view(), c.date_code) << c.line;
    EXPECT_EQ(r.fileIndex, c.file_index) << c.line;
    EXPECT_EQ(r.paragraphNo, c.paragraph_no) << c.line;
  }
}

// The fields as the word walk finds them: four ExtractWord calls on one
// position, each number by ParseNumber, 1 when it does not parse; a
// paragraph number is first read as the unsigned 32-bit decimal that the
// collection writes.
SortedReference ByTheWalk(const std::string& line) {
  const ShortString source(ShortString::kMaxCapacity, line);
  SortedReference r;
  ShortString file_index, paragraph_no;
  std::uint8_t pos = 1;
  ExtractWord(r.keyword, source, " ", pos);
  ExtractWord(r.dateCode, source, " ", pos);
  ExtractWord(file_index, source, " ", pos);
  ExtractWord(paragraph_no, source, " ", pos);
  r.fileIndex = static_cast<std::uint16_t>(
      ParseNumber(file_index.view(), true).value_or(1) & 0xFFFF);
  std::uint32_t unsigned_value;
  const std::string_view text = paragraph_no.view();
  const auto read =
      std::from_chars(text.data(), text.data() + text.size(), unsigned_value);
  r.paragraphNo =
      read.ec == std::errc() && read.ptr == text.data() + text.size()
          ? unsigned_value
          : ParseNumber(text, true).value_or(1);
  return r;
}

TEST(ParseSortedLine, AgreesWithTheWalkOnRandomLines) {
  // Mostly lines of the usual shape with a field or a space changed, so
  // that both the quick parse and the walk are taken.
  const std::string alphabet = " 0123456789Q$-+x";
  std::mt19937 random(5);
  for (int n = 0; n < 50000; ++n) {
    std::string line = "Q1AB 8#* " + std::to_string(random() % 300) + " " +
                       std::to_string(random() % 4000000000u);
    for (int edits = random() % 3; edits > 0; --edits) {
      line[random() % line.size()] = alphabet[random() % alphabet.size()];
    }
    if (random() % 8 == 0) line.insert(random() % (line.size() + 1), " ");
    if (random() % 50 == 0) line += std::string(250, '7');
    const SortedReference got = ParseSortedLine(line);
    const SortedReference expected = ByTheWalk(line);
    ASSERT_EQ(got.keyword, expected.keyword) << line;
    ASSERT_EQ(SortedKeyword(line), expected.keyword.view()) << line;
    ASSERT_EQ(got.dateCode, expected.dateCode) << line;
    ASSERT_EQ(got.fileIndex, expected.fileIndex) << line;
    ASSERT_EQ(got.paragraphNo, expected.paragraphNo) << line;
  }
}

}  // namespace
}  // namespace korvada
