#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvada::dos {

constexpr char kCtrlZ = 0x1A;

// True when some byte of the eight at `p` lies below 0x1B: only then can
// they hold a CR, an LF or a Ctrl-Z (a tab also gets this far). A SWAR byte
// test: a borrow out of a byte below 0x1B sets its high bit.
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
inline const char* FindLineStopByWords(const char* from, const char* to) {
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

#if defined(__SSE2__)
// FindLineStopByWords's answer, sixteen bytes at a time: the search for
// line ends is a good part of reading every work file and bulletin.
inline const char* FindLineStopBySse2(const char* from, const char* to) {
  const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
  for (; to - from >= 16; from += 16) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    // The bytes up to Ctrl-Z, in one compare: every stop is among them,
    // and in a text little else is.
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, ctrl_z), bytes);
    for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(low)); mask != 0;
         mask &= mask - 1) {
      const char* at = from + std::countr_zero(mask);
      if (*at == '\r' || *at == '\n' || *at == kCtrlZ) return at;
    }
  }
  return FindLineStopByWords(from, to);
}
#endif

inline const char* FindLineStop(const char* from, const char* to) {
#if defined(__SSE2__)
  return FindLineStopBySse2(from, to);
#else
  return FindLineStopByWords(from, to);
#endif
}

// Calls `stop(p)` for each CR, LF and Ctrl-Z `p` in [from, to), in order,
// until it returns false: the line ends of a whole text in one pass, not a
// search begun again at each line.
template <typename Stop>
void ForEachLineStopByWords(const char* from, const char* to, Stop stop) {
  for (const char* at = FindLineStopByWords(from, to); at != to;
       at = FindLineStopByWords(at + 1, to)) {
    if (!stop(at)) return;
  }
}

#if defined(__SSE2__)
// ForEachLineStopByWords 64 bytes a step: each byte up to Ctrl-Z is a bit
// of one mask, and the mask's bits are taken in order. On bulletin text a
// search begun again at each line took nearly twice as long. The last
// bytes are copied into a step of their own, so that `stop` is called
// from one place, where the compiler puts it in line.
template <typename Stop>
void ForEachLineStopBySse2(const char* from, const char* to, Stop stop) {
  const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
  const auto low_bytes = [&](const char* p) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, ctrl_z), bytes);
    return std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(low))};
  };
  constexpr size_t kStep = 64;
  char last[kStep];
  while (from != to) {
    const auto left = static_cast<size_t>(to - from);
    const char* bytes = from;
    if (left < kStep) {
      std::memset(last, 'x', kStep);  // above Ctrl-Z
      std::memcpy(last, from, left);
      bytes = last;
    }
    std::uint64_t low = low_bytes(bytes) | low_bytes(bytes + 16) << 16 |
                        low_bytes(bytes + 32) << 32 |
                        low_bytes(bytes + 48) << 48;
    for (; low != 0; low &= low - 1) {
      const char* at = from + std::countr_zero(low);
      if ((*at == '\r' || *at == '\n' || *at == kCtrlZ) && !stop(at)) return;
    }
    from += std::min(left, kStep);
  }
}
#endif

template <typename Stop>
void ForEachLineStop(const char* from, const char* to, Stop stop) {
#if defined(__SSE2__)
  ForEachLineStopBySse2(from, to, stop);
#else
  ForEachLineStopByWords(from, to, stop);
#endif
}

}  // namespace korvada::dos
