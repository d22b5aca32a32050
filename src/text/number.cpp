/*
 * Turns number text into 32 bits in one pass: optional spaces and sign, a base chosen by "$", then
 * digits, where one wrong byte makes the whole text fail.
 */
#include "text/number.h"

namespace korvada {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::uint32_t> ParseNumber(std::string_view text,
                                         bool allow_leading_spaces) {
  size_t i = 0;
  if (allow_leading_spaces) {
    while (i < text.size() && text[i] == ' ') ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  // Empty text, a bare sign or a bare "$" has no digits and fails here.
  if (i >= text.size()) return std::nullopt;
  const std::uint64_t limit = hex ? 0xFFFFFFFFu : 2147483647u;
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit =
        hex ? HexDigitValue(text[i])
            : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return std::nullopt;
    // This cannot overflow: value is at most FFFFFFFF here, and sixteen times that plus 15 fits in
    // 64 bits.
    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    if (value > limit) return std::nullopt;
  }
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  // "-1" gives FFFFFFFF, and "-$FFFFFFFF" gives 1.
  if (negative) bits = 0u - bits;
  return bits;
}

}  // namespace korvada
