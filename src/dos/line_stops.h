#pragma once

#include <cstdint>
#include <cstring>

namespace korvada::dos {

constexpr char kCtrlZ = 0x1A;

// True when some byte of the eight at `p` lies below 0x1B: only then can
// they hold a CR, an LF or a Ctrl-Z (a tab also gets this far).
inline bool MayHoldLineStop(const char* p) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return ((word - kOnes * 0x1B) & ~word & kHighs) != 0;
}

// The first CR, LF or Ctrl-Z in [from, to), or `to`: the bytes where a
// DOS text line stops. Text is looked at eight bytes at a time: a byte at
// a time, the search was most of the time spent on a plain text.
inline const char* FindLineStop(const char* from, const char* to) {
  for (;;) {
    while (to - from >= 8 && !MayHoldLineStop(from)) from += 8;
    const char* const word_end = to - from >= 8 ? from + 8 : to;
    for (; from != word_end; ++from) {
      const unsigned char c = static_cast<unsigned char>(*from);
      if (c <= kCtrlZ && (c == '\r' || c == '\n' || c == kCtrlZ)) return from;
    }
    if (from == to) return to;
  }
}

}  // namespace korvada::dos
