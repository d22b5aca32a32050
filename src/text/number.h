#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvada {

// The number syntax of -d, also used for the fields of a sorted reference:
// optional sign, then decimal digits or "$" and hex digits; decimal at most
// 2147483647, hex at most FFFFFFFF; "-" negates in 32-bit two's complement.
// The 32 bits, or nothing when the whole text does not parse.
// `allow_leading_spaces` admits spaces before the sign.
std::optional<std::uint32_t> ParseNumber(std::string_view text,
                                         bool allow_leading_spaces = false);

// The value of a hexadecimal digit (either case), or -1.
int HexDigitValue(char c);

}  // namespace korvada
