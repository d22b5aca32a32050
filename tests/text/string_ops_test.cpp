/*
 * Checks the text helpers: splitting, upper-casing, blank and length tests on lines, and date
 * characters. Both splitters take a 1-based position by reference and move it past the delimiter
 * that ended the token, so repeated calls walk through the string. Position 0 afterwards means the
 * string is used up. The split tests share one runner that takes the splitter as a function
 * pointer.
 */
#include "text/string_ops.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace korvada {
namespace {

TEST(ExtractToken, SplitsAtEveryDelimiter) {
  const ShortString src(255, "A,,B");
  ShortString token;
  std::uint8_t pos = 1;
  // The comma at 2 ends "A" and leaves 3; the comma at 3 then gives an empty token and leaves 4;
  // "B" reaches the end and leaves 0.
  ExtractToken(token, src, ",", pos);
  EXPECT_EQ(token.view(), "A");
  EXPECT_EQ(pos, 3);
  ExtractToken(token, src, ",", pos);
  EXPECT_EQ(token.view(), "");
  EXPECT_EQ(pos, 4);
  ExtractToken(token, src, ",", pos);
  EXPECT_EQ(token.view(), "B");
  EXPECT_EQ(pos, 0);
}

// What one call must return, and the position it must leave behind.
struct Step {
  std::string token;
  int pos;
};

struct SplitCase {
  const char* label;
  std::string src;
  std::string delims;
  // The first position passed in; the cases with 0 expect the same result as a start at 1.
  int start;
  std::vector<Step> steps;
};

std::string Repeat(char c, int n) { return std::string(n, c); }

void RunSplitCases(const std::vector<SplitCase>& cases,
                   void (*split)(ShortString&, const ShortString&,
                                 std::string_view, std::uint8_t&)) {
  for (const SplitCase& c : cases) {
    const ShortString src(255, c.src);
    ShortString token;
    // `pos` lives across the calls of a case, so each step starts where the one before it stopped.
    std::uint8_t pos = static_cast<std::uint8_t>(c.start);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      split(token, src, c.delims, pos);
      EXPECT_EQ(token.str(), c.steps[i].token) << c.label << " call " << i;
      EXPECT_EQ(pos, c.steps[i].pos) << c.label << " call " << i;
    }
  }
}

TEST(ExtractToken, PositionsFromTheDelimiters) {
  // The comma is character 255, so the position after it would be 256, which does not fit in 8
  // bits; the result is 0 and no empty token follows.
  const std::string at255 = Repeat('a', 254) + ",";
  // One character shorter, the position after the comma is 255 and still fits, so "b" is found
  // there.
  const std::string at254 = Repeat('a', 253) + ",b";
  RunSplitCases(
      {
          {"AB,", "AB,", ",", 1, {{"AB", 4}, {"", 0}}},
          {",A", ",A", ",", 1, {{"", 2}, {"A", 0}}},
          {",A no delimiters", ",A", "", 1, {{",A", 0}}},
          {"A,,B from 0", "A,,B", ",", 0, {{"A", 3}, {"", 4}, {"B", 0}}},
          {",A from 0", ",A", ",", 0, {{"", 2}, {"A", 0}}},
          {"empty", "", ",", 1, {{"", 0}}},
          {"past the end", "AB", ",", 9, {{"", 0}}},
          {"no delimiter found", "ABC", ",", 2, {{"BC", 0}}},
          {"mixed set", "A;B,C", ",;", 1, {{"A", 3}, {"B", 5}, {"C", 0}}},
          {"repeated set", "A,B", ",,", 1, {{"A", 3}, {"B", 0}}},
          {"delimiter at 255", at255, ",", 1, {{Repeat('a', 254), 0}}},
          {"delimiter at 255, set", at255, ";,", 1, {{Repeat('a', 254), 0}}},
          {"delimiter at 254",
           at254,
           ",",
           1,
           {{Repeat('a', 253), 255}, {"b", 0}}},
          {"high bytes", "\xE4\xFF\xE4", "\xFF", 1, {{"\xE4", 3}, {"\xE4", 0}}},
      },
      ExtractToken);
}

TEST(ExtractWord, SkipsDelimitersBeforeTheWord) {
  // The word fills positions 2 to 254 and the closing space is character 255, so the position
  // becomes 0 again.
  const std::string at255 = " " + Repeat('a', 253) + " ";
  // In "  X  Y" the word X at 3 ends at the space at 4 and leaves 5; the next call skips the space
  // at 5 and finds Y. In "X,,," only delimiters remain after X, so the second word is empty.
  RunSplitCases(
      {
          {"  X  Y", "  X  Y", " ", 1, {{"X", 5}, {"Y", 0}}},
          {"  X  Y from 0", "  X  Y", " ", 0, {{"X", 5}, {"Y", 0}}},
          {"three spaces", "   ", " ", 1, {{"", 0}}},
          {"X,  Y", "X,  Y", ", ", 1, {{"X", 3}, {"Y", 0}}},
          {"X,,,", "X,,,", ", ", 1, {{"X", 3}, {"", 0}}},
          {"no delimiters", "  X", "", 1, {{"  X", 0}}},
          {"empty", "", " ", 0, {{"", 0}}},
          {"delimiter at 255", at255, " ", 1, {{Repeat('a', 253), 0}}},
          {"word ends the string", "AB CD", " ", 3, {{"CD", 0}}},
      },
      ExtractWord);
}

// The literals are split after \xFF because a hex escape would otherwise take in the digits 0 and
// 9.
TEST(CaseConversion, ChangesOnlyAsciiLetters) {
  // Neighbours of the letter ranges and bytes above 127 stay as they are.
  const std::string mixed =
      "@AZ[`az{\xC4\xE4\xE1\xFF"
      "09 ";
  ShortString upper(255, mixed);
  UpperCase(upper);
  EXPECT_EQ(upper.str(),
            "@AZ[`AZ{\xC4\xE4\xE1\xFF"
            "09 ");

  ShortString empty(255);
  UpperCase(empty);
  EXPECT_TRUE(empty.empty());
}

TEST(IsBlank, OnlyCodesUpToSpaceInTheFirst80) {
  // With 79 spaces the T is character 80 and counts; after 80 spaces the text lies beyond the
  // examined part. Bytes from 0x80 up must not pass for codes below space, as they would in a
  // signed comparison.
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"\t  \t ", true},
      {std::string("\0\x01\x1F \r", 5), true},
      {Repeat(' ', 80) + "TEXT", true},
      {Repeat(' ', 79) + "T", false},
      {"\xFF", false},
      {"  \x80", false},
      {"\x7F", false},
      {"  !", false},
  };
  for (const auto& [line, blank] : cases) {
    EXPECT_EQ(IsBlank(line), blank) << "\"" << line << "\"";
  }
}

TEST(TrimmedLength, LastNonSpaceInTheFirst80) {
  // A line of spaces gives 1, and only an empty line gives 0. Tabs and control codes count as text
  // here, unlike in IsBlank. The B after 79 spaces is character 81 and is ignored.
  const std::pair<std::string, int> cases[] = {
      {"AB  ", 2},
      {"   ", 1},
      {"", 0},
      {"AB\t", 3},
      {" A", 2},
      {"A \x01 ", 3},
      {Repeat('A', 90), 80},
      {"A" + Repeat(' ', 79) + "B", 1},
      {Repeat(' ', 85), 1},
  };
  for (const auto& [line, length] : cases) {
    EXPECT_EQ(TrimmedLength(line), length) << "\"" << line << "\"";
  }
}

TEST(DateChar, CodeIsValuePlus32Modulo256) {
  EXPECT_EQ(DateChar(91), '{');
  EXPECT_EQ(DateChar(11), '+');
  EXPECT_EQ(DateChar(2), '"');
  EXPECT_EQ(DateChar(0), ' ');
  // 223 + 32 is 255, the last code before the wrap, and 224 + 32 wraps to 0. 65535 + 32 = 65567
  // leaves 31. The casts are needed because char may be signed.
  EXPECT_EQ(static_cast<unsigned char>(DateChar(223)), 255);
  EXPECT_EQ(DateChar(224), '\0');
  EXPECT_EQ(static_cast<unsigned char>(DateChar(65535)), 31);
}

}  // namespace
}  // namespace korvada
