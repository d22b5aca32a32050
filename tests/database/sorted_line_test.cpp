#include "database/sorted_line.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace korvada
