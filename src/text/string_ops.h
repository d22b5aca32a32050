#pragma once

#include <cstdint>
#include <string_view>

#include "text/short_string.h"

namespace korvada {

// Letters a to z become A to Z in place; every other byte stays.
void UpperCase(ShortString& s);

// Splits `src` at any byte of `delims`, without skipping leading delimiters.
// `pos` 0 or 1 on entry means the first byte; 0 on return means nothing is
// left. A delimiter at position p gives `pos` p + 1 modulo 256.
void ExtractToken(ShortString& dest, const ShortString& src,
                  std::string_view delims, std::uint8_t& pos);
// As ExtractToken, but delimiters before the token are skipped first.
void ExtractWord(ShortString& dest, const ShortString& src,
                 std::string_view delims, std::uint8_t& pos);
// The same on `src` taken with capacity 255, giving a view into it.
std::string_view ExtractWord(std::string_view src, std::string_view delims,
                             std::uint8_t& pos);

// The first 80 bytes of `s` are all codes 32 or below (or `s` is empty).
bool IsBlank(std::string_view s);
// On the first 80 bytes: 0 for "", else the position of the last byte that
// is not a space, but at least 1.
int TrimmedLength(std::string_view s);
// The character of code x + 32, modulo 256.
char DateChar(std::uint16_t x);

}  // namespace korvada
