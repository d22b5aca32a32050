#include "harvest/keyword.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "text/string_ops.h"

namespace korvada {
namespace {

using Words = std::vector<std::string>;

struct SplitCase {
  std::string line;
  Words words;     // what SplitWords gives
  Words keywords;  // those of them that IsKeyword accepts
};

// 38 short words, then Q1AB as the 39th and eleven Q2CD after it: only the
// first 39 words are looked at.
SplitCase FiftyWords() {
  SplitCase c;
  for (int i = 0; i < 38; ++i) {
    c.line += "x ";
    c.words.push_back("x");
  }
  c.line += "Q1AB";
  c.words.push_back("Q1AB");
  c.keywords.push_back("Q1AB");
  for (int i = 0; i < 11; ++i) c.line += " Q2CD";
  return c;
}

// Q1AB to Q1AV joined by each of the 20 delimiters in turn.
SplitCase EveryDelimiter() {
  const std::string delimiters = " ,.;!?:-='()\"[]<>/\\_";
  SplitCase c;
  for (size_t i = 0; i <= delimiters.size(); ++i) {
    const std::string word = "Q1A" + std::string(1, static_cast<char>('B' + i));
    if (i > 0) c.line += delimiters[i - 1];
    c.line += word;
    c.words.push_back(word);
    c.keywords.push_back(word);
  }
  return c;
}

std::vector<SplitCase> SplitCases() {
  const std::string long_word = "Q1ABCDEFGHIJKLMNOPQRabcde";  // 25 characters
  return {
      {"Q1AB", {"Q1AB"}, {"Q1AB"}},
      {"Q1A", {"Q1A"}, {}},
      {"Q12AB", {"Q12AB"}, {"Q12AB"}},
      {"Q1A2B3", {"Q1A2B3"}, {}},
      {"Q1ABc", {"Q1ABc"}, {}},
      {"DXCC dxcc", {"DXCC", "dxcc"}, {"DXCC"}},
      {"DXAC", {"DXAC"}, {"DXAC"}},
      {"QSL QSLS", {"QSL", "QSLS"}, {"QSL"}},
      {"Q1AB*", {"Q1AB*"}, {"Q1AB*"}},
      {"Q1AB\xC4", {"Q1AB\xC4"}, {"Q1AB\xC4"}},
      {"Q1AB\tQ2CD", {"Q1AB\tQ2CD"}, {"Q1AB\tQ2CD"}},
      {"Q1AB/Q2CD", {"Q1AB", "Q2CD"}, {"Q1AB", "Q2CD"}},
      {"A*B#C&D+E@F", {"A*B#C&D+E@F"}, {}},
      {"1234 QB12C", {"1234", "QB12C"}, {"QB12C"}},
      {"HELLO,,,WORLD", {"HELLO", "WORLD"}, {}},
      {long_word, {long_word}, {long_word}},
      {"QRSTUVWXYZABCDEFGHIJ12", {"QRSTUVWXYZABCDEFGHIJ12"}, {}},
      // The 20th byte counts, the 21st does not, whatever its class.
      {"QRSTUVWXYZABCDEFGHI1a",
       {"QRSTUVWXYZABCDEFGHI1a"},
       {"QRSTUVWXYZABCDEFGHI1a"}},
      {"1234567890123456789Q", {"1234567890123456789Q"}, {}},
      {"1*******************A", {"1*******************A"}, {}},
      {"1******************A",
       {"1******************A"},
       {"1******************A"}},
      {"12QRSTUVWXYZABCDEFGH3",
       {"12QRSTUVWXYZABCDEFGH3"},
       {"12QRSTUVWXYZABCDEFGH3"}},
      {"aQ1B", {"aQ1B"}, {}},
      {"\xC4\xC4"
       "1\xC4",
       {"\xC4\xC4"
        "1\xC4"},
       {}},
      {"\xC4Q1\xC4", {"\xC4Q1\xC4"}, {"\xC4Q1\xC4"}},
      {"QSL1 DXCCC DXC QSL\xC4 Q1AB",
       {"QSL1", "DXCCC", "DXC", "QSL\xC4", "Q1AB"},
       {"QSL1", "Q1AB"}},
      {"", {}, {}},
      {" ,.;!?:-='()\"[]<>/\\_", {}, {}},
      FiftyWords(),
      EveryDelimiter(),
  };
}

// The words of the line's first 255 bytes, however many.
size_t CountWords(std::string_view line) {
  line = line.substr(0, 255);
  size_t count = 0;
  bool in_word = false;
  for (const char c : line) {
    const bool delimiter = WordDelimiters.find(c) != std::string_view::npos;
    count += !delimiter && !in_word;
    in_word = !delimiter;
  }
  return count;
}

// ForEachKeyword and both of its ways against SplitWords and IsKeyword.
::testing::AssertionResult FindsTheKeywords(const std::string& line) {
  Words expected;
  for (const ShortString& word : SplitWords(line)) {
    if (IsKeyword(word.view())) expected.push_back(word.str());
  }
  Words found;
  ForEachKeyword(line, [&](std::string_view w) { found.emplace_back(w); });
  const auto way = [&](auto find) {
    KeywordSpans spans;
    Words words;
    const int count = find(line, spans);
    for (int i = 0; i < count; ++i) {
      words.push_back(line.substr(spans.start[static_cast<size_t>(i)],
                                  spans.length[static_cast<size_t>(i)]));
    }
    return words;
  };
  const Words byte_by_byte = way(keyword_scan::FindKeywordsByteByByte);
  KeywordSpans unused;
  const bool too_many = CountWords(line) > kMaxWordsPerLine;
  const bool left = keyword_scan::FindKeywordsByMasks(line, unused) < 0;
  const Words by_masks = way(keyword_scan::FindKeywordsByMasks);
  if (found != expected || byte_by_byte != expected || left != too_many ||
      (!left && by_masks != expected)) {
    return ::testing::AssertionFailure()
           << ::testing::PrintToString(line) << ": expected "
           << ::testing::PrintToString(expected) << ", found "
           << ::testing::PrintToString(found) << ", byte by byte "
           << ::testing::PrintToString(byte_by_byte) << ", by masks "
           << (left ? "left" : ::testing::PrintToString(by_masks));
  }
  return ::testing::AssertionSuccess();
}

TEST(SplitWords, FindsWordsAndKeywords) {
  for (const SplitCase& c : SplitCases()) {
    Words words, keywords;
    for (const ShortString& word : SplitWords(c.line)) {
      words.push_back(word.str());
      if (IsKeyword(word.view())) keywords.push_back(word.str());
    }
    EXPECT_EQ(words, c.words) << c.line;
    EXPECT_EQ(keywords, c.keywords) << c.line;
    EXPECT_TRUE(FindsTheKeywords(c.line));
  }
}

TEST(ForEachKeyword, AgreesWithSplitAndTestOnRandomLines) {
  // Words of every class mix and length, past the 20 bytes looked at and
  // the 39 words taken, on lines past 255 bytes.
  const std::string alphabet = "QSLDXCA19azq \t,./\xC4*";
  std::mt19937 random(11);
  for (int n = 0; n < 20000; ++n) {
    std::string line(random() % 301, ' ');
    for (char& c : line) c = alphabet[random() % alphabet.size()];
    ASSERT_TRUE(FindsTheKeywords(line));
  }
}

TEST(ForEachKeyword, AgreesWithSplitAndTestOnWordsOfKeywordPieces) {
  // Words made of callsign pieces and special words, so that keywords,
  // near misses and long words with digits or lower case about the 20th
  // byte are common.
  const std::vector<std::string> pieces = {"Q",
                                           "1",
                                           "AB",
                                           "12",
                                           "DXCC",
                                           "DXAC",
                                           "QSL",
                                           "x",
                                           "\xC4",
                                           "*",
                                           "QRSTUVWXYZABCDEFG",
                                           "7",
                                           " ",
                                           ",",
                                           "-",
                                           "/",
                                           "  ",
                                           "\t"};
  std::mt19937 random(23);
  for (int n = 0; n < 20000; ++n) {
    std::string line;
    const size_t length = random() % 300;
    while (line.size() < length) line += pieces[random() % pieces.size()];
    ASSERT_TRUE(FindsTheKeywords(line));
  }
}

// The split as the token walk defines it: ExtractToken from position 1 on,
// empty tokens dropped, at most 39 words.
Words WordsByTokenWalk(const std::string& line) {
  const ShortString source(ShortString::kMaxCapacity, line);
  Words words;
  ShortString token;
  std::uint8_t pos = 1;
  while (pos != 0 && words.size() < kMaxWordsPerLine) {
    ExtractToken(token, source, WordDelimiters, pos);
    if (!token.empty()) words.push_back(token.str());
  }
  return words;
}

TEST(SplitWords, AgreesWithTheTokenWalkOnRandomLines) {
  // Lines up to 300 bytes, past the 255 taken, with delimiters placed
  // anywhere, also in the last bytes that the walk's position wraps over.
  const std::string alphabet = std::string(WordDelimiters) + "Q1ab\t\xC4";
  std::mt19937 random(7);
  for (int n = 0; n < 20000; ++n) {
    std::string line(random() % 301, ' ');
    for (char& c : line) c = alphabet[random() % alphabet.size()];
    Words views;
    LineWords found;
    const int count = SplitWordViews(line, found);
    for (int i = 0; i < count; ++i) views.emplace_back(found[i]);
    const Words expected = WordsByTokenWalk(line);
    ASSERT_EQ(views, expected) << ::testing::PrintToString(line);
    Words copies;
    for (const ShortString& word : SplitWords(line))
      copies.push_back(word.str());
    ASSERT_EQ(copies, expected) << ::testing::PrintToString(line);
  }
}

TEST(IsSpecialWord, MatchesExactlyByLengthAndCase) {
  const struct {
    std::string word;
    bool special;
  } cases[] = {
      {"DXCC", true},   {"DXAC", true},  {"QSL", true},   {"dxcc", false},
      {"Qsl", false},   {"QSLS", false}, {"QSL ", false}, {"DXC", false},
      {"DXCCC", false}, {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSpecialWord(c.word), c.special) << c.word;
  }
}

}  // namespace
}  // namespace korvada
