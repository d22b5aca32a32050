/*
 * Checks number parsing, where a text yields a 32-bit value only if it is valid as a whole, and
 * the value of single hex digits.
 */
#include "text/number.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvada {
namespace {

TEST(ParseNumber, ReadsTheWholeTextOrNothing) {
  struct Case {
    std::string text;
    bool leading_spaces;
    std::optional<std::uint32_t> value;
  };
  // Decimal input stops at 2147483647, while `$` hex input may fill all 32 bits; -1 wraps to
  // 0xFFFFFFFF. Leading spaces pass only when the flag allows them, and trailing spaces fail even
  // then.
  const Case cases[] = {
      {"60", false, 60},
      {"+060", false, 60},
      {"$3c", false, 60},
      {"-1", false, 0xFFFFFFFFu},
      {"2147483647", false, 2147483647u},
      {"2147483648", false, std::nullopt},
      {"$FFFFFFFF", false, 0xFFFFFFFFu},
      {"$100000000", false, std::nullopt},
      {"  12", true, 12},
      {"  12", false, std::nullopt},
      {"12 ", true, std::nullopt},
      {"", true, std::nullopt},
      {"   ", true, std::nullopt},
      {"+-1", false, std::nullopt},
      {"$", false, std::nullopt},
      {"1e2", false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseNumber(c.text, c.leading_spaces), c.value)
        << "[" << c.text << "] " << c.leading_spaces;
  }
}

TEST(HexDigitValue, BothCasesAndNothingElse) {
  EXPECT_EQ(HexDigitValue('0'), 0);
  EXPECT_EQ(HexDigitValue('9'), 9);
  EXPECT_EQ(HexDigitValue('a'), 10);
  EXPECT_EQ(HexDigitValue('F'), 15);
  // The first letter past the hex range.
  EXPECT_EQ(HexDigitValue('g'), -1);
  EXPECT_EQ(HexDigitValue('$'), -1);
}

}  // namespace
}  // namespace korvada
