#include "harvest/keyword.h"

#include <cstdint>

#include "text/char_class.h"
#include "text/string_ops.h"

namespace korvada {

namespace {
constexpr size_t kKeyWidth = 20;
}  // namespace

std::vector<ShortString> SplitWords(std::string_view line) {
  const ShortString source(ShortString::kMaxCapacity, line);
  std::vector<ShortString> words;
  std::uint8_t pos = 1;
  ShortString word;
  while (pos != 0 && static_cast<int>(words.size()) < kMaxWordsPerLine) {
    ExtractToken(word, source, WordDelimiters, pos);
    if (!word.empty()) words.push_back(word);
  }
  return words;
}

bool IsSpecialWord(std::string_view word) {
  word = word.substr(0, kKeyWidth);
  return word == "DXCC" || word == "DXAC" || word == "QSL";
}

bool IsKeyword(std::string_view word) {
  const std::string_view w = word.substr(0, kKeyWidth);
  int upper = 0, lower = 0, digits = 0;
  if (w.size() > 3) {
    for (size_t i = 0; i < w.size() && lower == 0; ++i) {
      const unsigned char c = static_cast<unsigned char>(w[i]);
      if (IsUpper(c)) {
        ++upper;
      } else if (IsLower(c)) {
        ++lower;
      } else if (IsDigit(c)) {
        ++digits;
      }
    }
  }
  const bool callsign_shape =
      upper > 0 && lower == 0 && digits >= 1 && digits <= 2 && w.size() > 3;
  return callsign_shape || IsSpecialWord(w);
}

}  // namespace korvada
