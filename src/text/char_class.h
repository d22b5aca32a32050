#pragma once

#include <array>
#include <cstdint>

namespace korvada {

// Class bits of the character table; codes 128 to 255 belong to no class.
enum CharClass : std::uint8_t {
  kLowerLetter = 0x01,
  kUpperLetter = 0x02,
  kDigitClass = 0x04,
  kPunctuation = 0x08,
  kHexLetter = 0x10,
  kNumberMark = 0x20,
  kFileNameChar = 0x40,
  kPathOrWildcard = 0x80,
};

extern const std::array<std::uint8_t, 128> CharClassTable;

// True when `c` is below 128 and its table entry has any bit of `mask`.
// Inline: the keyword test asks for every byte of every word.
inline bool HasClass(unsigned char c, std::uint8_t mask) {
  return c < 128 && (CharClassTable[c] & mask) != 0;
}

// The classes the keyword test counts.
inline bool IsUpper(unsigned char c) { return HasClass(c, kUpperLetter); }
inline bool IsLower(unsigned char c) { return HasClass(c, kLowerLetter); }
inline bool IsDigit(unsigned char c) { return HasClass(c, kDigitClass); }

}  // namespace korvada
