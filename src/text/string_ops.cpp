#include "text/string_ops.h"

#include <algorithm>

namespace korvada {

namespace {

constexpr size_t kLineWidth = 80;

// Position of the first byte from index k (0-based) on that is (or, with
// `want_delim` false, is not) in `delims`; src.size() when there is none.
size_t ScanFrom(std::string_view src, std::string_view delims, size_t k,
                bool want_delim) {
  if (delims.size() == 1) {
    for (size_t i = k; i < src.size(); ++i) {
      if ((src[i] == delims[0]) == want_delim) return i;
    }
    return src.size();
  }
  for (size_t i = k; i < src.size(); ++i) {
    if ((delims.find(src[i]) != std::string_view::npos) == want_delim) return i;
  }
  return src.size();
}

// The token from `pos` on, as a view into `text` (at most 255 bytes).
std::string_view ExtractSpan(std::string_view text, std::string_view delims,
                             std::uint8_t& pos, bool skip_leading) {
  size_t k = pos == 0 ? 0 : pos - 1u;
  if (text.empty() || k >= text.size()) {
    pos = 0;
    return {};
  }
  if (delims.empty()) {
    pos = 0;
    return text.substr(k);
  }
  if (skip_leading) {
    k = ScanFrom(text, delims, k, false);
    if (k >= text.size()) {
      pos = 0;
      return {};
    }
  }
  const size_t delim = ScanFrom(text, delims, k, true);
  // A delimiter at 1-based position p leaves pos at p + 1, modulo 256.
  pos = delim < text.size() ? static_cast<std::uint8_t>(delim + 2) : 0;
  return text.substr(k, delim - k);
}

}  // namespace

void UpperCase(ShortString& s) {
  for (char& c : s.mutable_str()) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

void ExtractToken(ShortString& dest, const ShortString& src,
                  std::string_view delims, std::uint8_t& pos) {
  dest.Assign(ExtractSpan(src.view(), delims, pos, false));
}

void ExtractWord(ShortString& dest, const ShortString& src,
                 std::string_view delims, std::uint8_t& pos) {
  dest.Assign(ExtractSpan(src.view(), delims, pos, true));
}

std::string_view ExtractWord(std::string_view src, std::string_view delims,
                             std::uint8_t& pos) {
  return ExtractSpan(src.substr(0, ShortString::kMaxCapacity), delims, pos,
                     true);
}

bool IsBlank(std::string_view s) {
  s = s.substr(0, kLineWidth);
  return std::all_of(s.begin(), s.end(), [](char c) {
    return static_cast<unsigned char>(c) <= 32;
  });
}

int TrimmedLength(std::string_view s) {
  s = s.substr(0, kLineWidth);
  if (s.empty()) return 0;
  const size_t last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? 1 : static_cast<int>(last + 1);
}

char DateChar(std::uint16_t x) { return static_cast<char>((x + 32) % 256); }

}  // namespace korvada
