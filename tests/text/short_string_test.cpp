/*
 * Checks a string type with a fixed capacity of at most 255: storing cuts the text silently, and
 * comparison works on raw bytes. The ordering cases run through both the class and CompareBytes,
 * so the two must agree.
 */
#include "text/short_string.h"

#include <gtest/gtest.h>

#include <compare>
#include <string>

namespace korvada {
namespace {

TEST(ShortString, StoringCutsToTheCapacity) {
  const ShortString made(3, "ABCDE");
  EXPECT_EQ(made.view(), "ABC");
  EXPECT_EQ(made.capacity(), 3);

  ShortString s(5);
  s = "ABCDEFG";
  EXPECT_EQ(s.view(), "ABCDE");
  s.Assign("XY");
  EXPECT_EQ(s.view(), "XY");

  ShortString none(0, "A");
  EXPECT_TRUE(none.empty());

  EXPECT_EQ(ShortString(255, std::string(300, 'q')).length(), 255);
  // A requested capacity above 255 is lowered to 255.
  EXPECT_EQ(ShortString(1000).capacity(), 255);
}

TEST(ShortString, CopyingKeepsTheTargetCapacity) {
  const ShortString long_one(255, "ABCDEFGH");
  ShortString short_one(2);
  // Assignment copies the text but not the capacity; the copy constructor below takes over both.
  short_one = long_one;
  EXPECT_EQ(short_one.view(), "AB");
  EXPECT_EQ(short_one.capacity(), 2);

  const ShortString copy(short_one);
  EXPECT_EQ(copy.capacity(), 2);
}

TEST(ShortString, OrdersByUnsignedBytesShorterPrefixFirst) {
  struct Case {
    std::string a;
    std::string b;
    std::strong_ordering expected;
  };
  // "\x80" sorts after "A" only if bytes compare as unsigned, since a signed char would make it
  // negative. Strings with an inner NUL are given an explicit length, because the literal alone
  // would end at the NUL.
  const Case cases[] = {
      {"AB", "ABC", std::strong_ordering::less},
      {"", "A", std::strong_ordering::less},
      {"", "", std::strong_ordering::equal},
      {"ABC", "ABC", std::strong_ordering::equal},
      {"B", "AZZ", std::strong_ordering::greater},
      {"\x80", "A", std::strong_ordering::greater},
      {"A\xFF", "AB", std::strong_ordering::greater},
      {"Z", "a", std::strong_ordering::less},
      {std::string("A\0B", 3), "A", std::strong_ordering::greater},
      {std::string("A\0", 2), "A\x01", std::strong_ordering::less},
  };
  for (const Case& c : cases) {
    const ShortString a(255, c.a);
    const ShortString b(255, c.b);
    EXPECT_EQ(a <=> b, c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(CompareBytes(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(a == b, c.expected == std::strong_ordering::equal) << c.a;
  }
}

}  // namespace
}  // namespace korvada
