#include "harvest/keyword.h"

#include "text/char_class.h"

namespace korvada {

// Splitting at every delimiter and dropping the empty pieces gives what
// ExtractToken's position walk gives: on at most 255 bytes its position
// only wraps past the last byte, where nothing is left to find.
int SplitWordViews(std::string_view line, LineWords& words) {
  line = line.substr(0, static_cast<size_t>(ShortString::kMaxCapacity));
  int count = 0;
  size_t i = 0;
  while (count < kMaxWordsPerLine) {
    while (i < line.size() && IsWordDelimiter(line[i])) ++i;
    if (i == line.size()) break;
    const size_t start = i;
    while (i < line.size() && !IsWordDelimiter(line[i])) ++i;
    words[static_cast<size_t>(count++)] = line.substr(start, i - start);
  }
  return count;
}

std::vector<ShortString> SplitWords(std::string_view line) {
  LineWords views;
  const int count = SplitWordViews(line, views);
  std::vector<ShortString> words;
  words.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    words.emplace_back(ShortString::kMaxCapacity,
                       views[static_cast<size_t>(i)]);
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
