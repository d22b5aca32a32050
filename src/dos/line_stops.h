#pragma once

namespace korvada::dos {

constexpr char kCtrlZ = 0x1A;

// The first CR, LF or Ctrl-Z in [from, to), or `to`: the bytes where a
// DOS text line stops. All three lie below every printable byte, so most
// bytes fail the first test.
inline const char* FindLineStop(const char* from, const char* to) {
  for (; from != to; ++from) {
    const unsigned char c = static_cast<unsigned char>(*from);
    if (c <= kCtrlZ && (c == '\r' || c == '\n' || c == kCtrlZ)) break;
  }
  return from;
}

}  // namespace korvada::dos
