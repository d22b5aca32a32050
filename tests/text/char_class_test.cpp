/*
 * Checks the character class table and the predicates built on it against expectations written
 * independently of them. A hand-made sample pins exact bits, and two sweeps then cover the upper
 * and lower halves of the byte range. A failure names the code, and the predicate where one is
 * involved.
 */
#include "text/char_class.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace korvada {
namespace {

// Ties a predicate to the one class bit that must decide its result.
struct Predicate {
  const char* name;
  bool (*test)(unsigned char);
  std::uint8_t mask;
};

constexpr Predicate kPredicates[] = {
    {"IsDigit", IsDigit, 0x04},
    {"IsLower", IsLower, 0x01},
    {"IsUpper", IsUpper, 0x02},
};

// Class bits written out by hand: 0x01 lower, 0x02 upper, 0x04 digit,
// 0x08 punctuation, 0x10 hex letter, 0x20 number mark, 0x40 file-name
// character, 0x80 path or wildcard.
struct ByteClass {
  unsigned char code;
  std::uint8_t bits;
};

// Entries are sums of class bits: 'e' is 0x40 + 0x20 + 0x10 + 0x01 = 0x71, as it is a file-name
// character, number mark, hex letter and lower case.
constexpr ByteClass kBytes[] = {
    {'a', 0x51},  {'e', 0x71},  {'f', 0x51},  {'g', 0x41},  {'z', 0x41},
    {'A', 0x52},  {'E', 0x72},  {'F', 0x52},  {'G', 0x42},  {'Z', 0x42},
    {'0', 0x44},  {'7', 0x44},  {'9', 0x44},  {'+', 0x28},  {'-', 0x68},
    {'.', 0x68},  {'!', 0x48},  {'#', 0x48},  {'$', 0x48},  {'(', 0x48},
    {'@', 0x48},  {'^', 0x48},  {'_', 0x48},  {'`', 0x48},  {'{', 0x48},
    {'}', 0x48},  {'~', 0x48},  {'*', 0x88},  {':', 0x88},  {'?', 0x88},
    {'\\', 0x88}, {'/', 0x08},  {',', 0x08},  {'"', 0x08},  {';', 0x08},
    {'[', 0x08},  {']', 0x08},  {'|', 0x08},  {'<', 0x08},  {' ', 0x00},
    {'\t', 0x00}, {0x00, 0x00}, {0x1F, 0x00}, {0x7F, 0x00}, {0x80, 0x00},
    {0xC1, 0x00}, {0xC4, 0x00}, {0xE1, 0x00}, {0xE5, 0x00}, {0xB7, 0x00},
    {0xFF, 0x00},
};

TEST(CharClass, PredicatesFollowTheClassBits) {
  for (const ByteClass& byte : kBytes) {
    // The table is read directly only for codes below 128, while the predicates must accept any
    // byte.
    if (byte.code < 128) {
      EXPECT_EQ(CharClassTable[byte.code], byte.bits)
          << "code " << int{byte.code};
    }
    for (const Predicate& predicate : kPredicates) {
      EXPECT_EQ(predicate.test(byte.code), (byte.bits & predicate.mask) != 0)
          << predicate.name << " of code " << int{byte.code};
    }
  }
}

TEST(CharClass, CodesAbove127BelongToNoClass) {
  for (int code = 128; code < 256; ++code) {
    for (const Predicate& predicate : kPredicates) {
      EXPECT_FALSE(predicate.test(static_cast<unsigned char>(code)))
          << predicate.name << " of code " << code;
    }
    // The mask 0xFF asks for all eight classes at once.
    EXPECT_FALSE(HasClass(static_cast<unsigned char>(code), 0xFF)) << code;
  }
}

TEST(CharClass, PunctuationIsEveryPrintableNonAlphanumeric) {
  for (int code = 0; code < 128; ++code) {
    const bool alphanumeric = (code >= '0' && code <= '9') ||
                              (code >= 'A' && code <= 'Z') ||
                              (code >= 'a' && code <= 'z');
    // Space does not count as printable here.
    const bool printable = code > 0x20 && code < 0x7F;
    EXPECT_EQ(HasClass(static_cast<unsigned char>(code), 0x08),
              printable && !alphanumeric)
        << code;
    // Control codes, space and 0x7F have no bits, and every other code below 128 has at least one.
    EXPECT_EQ(CharClassTable[code] == 0, !printable) << code;
  }
}

}  // namespace
}  // namespace korvada
