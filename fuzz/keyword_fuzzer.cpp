// SplitWords, IsKeyword and ForEachKeyword against references written from
// their rules: the words are the non-empty runs between the 20 delimiters
// in the first 255 bytes, at most 39 of them; a keyword is, on its first 20
// characters, longer than 3, with an upper-case letter, no lower-case
// letter and one or two digits, or one of DXCC, DXAC and QSL.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "harvest/keyword_scan.h"

namespace korvada {
namespace {

using fuzzing::Check;

std::vector<std::string_view> ReferenceWords(std::string_view line) {
  line = line.substr(0, 255);
  std::vector<std::string_view> words;
  size_t start = 0;
  while (start < line.size() && words.size() < 39) {
    const size_t stop =
        std::min(line.find_first_of(WordDelimiters, start), line.size());
    if (stop > start) words.push_back(line.substr(start, stop - start));
    start = stop + 1;
  }
  return words;
}

bool ReferenceSpecial(std::string_view word) {
  word = word.substr(0, 20);
  return word == "DXCC" || word == "DXAC" || word == "QSL";
}

bool ReferenceKeyword(std::string_view word) {
  word = word.substr(0, 20);
  const auto count = [word](char low, char high) {
    return std::count_if(word.begin(), word.end(),
                         [=](char c) { return c >= low && c <= high; });
  };
  const auto digits = count('0', '9');
  const bool callsign = word.size() > 3 && count('A', 'Z') > 0 &&
                        count('a', 'z') == 0 && digits >= 1 && digits <= 2;
  return callsign || ReferenceSpecial(word);
}

void CheckWord(std::string_view word) {
  Check(IsKeyword(word) == ReferenceKeyword(word), "IsKeyword");
  Check(IsSpecialWord(word) == ReferenceSpecial(word), "IsSpecialWord");
}

}  // namespace
}  // namespace korvada

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace korvada;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::vector<ShortString> words = SplitWords(line);
  const std::vector<std::string_view> expected = ReferenceWords(line);
  Check(words.size() == expected.size(), "number of words");
  for (size_t i = 0; i < words.size(); ++i) {
    Check(words[i].view() == expected[i], "word text");
    CheckWord(words[i].view());
  }
  CheckWord(line);
  std::vector<std::string_view> keywords;
  for (const std::string_view word : expected) {
    if (ReferenceKeyword(word)) keywords.push_back(word);
  }
  size_t found = 0;
  ForEachKeyword(line, [&](std::string_view word) {
    Check(found < keywords.size() && word == keywords[found], "ForEachKeyword");
    ++found;
  });
  Check(found == keywords.size(), "ForEachKeyword count");
  return 0;
}
