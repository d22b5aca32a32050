/*
 * Works out the class bits of the 7-bit character codes and stores them in one table, which the
 * header's inline tests read by index. The initializer is a constant expression, so the table is
 * filled before any run-time initializer can read it.
 */
#include "text/char_class.h"

#include <string_view>

namespace korvada {

namespace {

constexpr bool InRange(int c, int low, int high) {
  return c >= low && c <= high;
}

// Classes overlap, so the bits add up: 'E' gets upper letter, hex letter, number mark and file
// name character, 0x72 in all.
constexpr std::uint8_t ClassBitsOf(int c) {
  std::uint8_t bits = 0;
  if (InRange(c, 'a', 'z')) bits |= kLowerLetter;
  if (InRange(c, 'A', 'Z')) bits |= kUpperLetter;
  if (InRange(c, '0', '9')) bits |= kDigitClass;
  if (InRange(c, 0x21, 0x2F) || InRange(c, 0x3A, 0x40) ||
      InRange(c, 0x5B, 0x60) || InRange(c, 0x7B, 0x7E)) {
    bits |= kPunctuation;
  }
  if (InRange(c, 'A', 'F') || InRange(c, 'a', 'f')) bits |= kHexLetter;
  if (std::string_view("+-.Ee").find(static_cast<char>(c)) !=
      std::string_view::npos) {
    bits |= kNumberMark;
  }
  if (InRange(c, '0', '9') || InRange(c, 'A', 'Z') || InRange(c, 'a', 'z') ||
      std::string_view("!#$%&'()-.@^_`{}~").find(static_cast<char>(c)) !=
          std::string_view::npos) {
    bits |= kFileNameChar;
  }
  if (std::string_view("*:?\\").find(static_cast<char>(c)) !=
      std::string_view::npos) {
    bits |= kPathOrWildcard;
  }
  return bits;
}

constexpr std::array<std::uint8_t, 128> BuildTable() {
  std::array<std::uint8_t, 128> table{};
  // Code 0 keeps the zero it started with.
  for (int c = 1; c < 128; ++c) table[c] = ClassBitsOf(c);
  return table;
}

}  // namespace

const std::array<std::uint8_t, 128> CharClassTable = BuildTable();

}  // namespace korvada
