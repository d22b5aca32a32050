#include "harvest/keyword.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "harvest/keyword_scan.h"
#include "harvest/sse2_classifier.h"
#include "harvest/table_classifier.h"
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

// The classifications this build has: the table on every target, SSE2
// where the target has it.
struct Classifier {
  const char* name;
  keyword_scan::ClassifyLine classify;
};
const std::vector<Classifier>& Classifiers() {
  static const std::vector<Classifier> classifiers = {
    {"table", keyword_scan::ClassifyLineByTable},
#if defined(__SSE2__)
    {"SSE2", keyword_scan::ClassifyLineBySse2},
#endif
  };
  return classifiers;
}

// ForEachKeyword and all of its ways against SplitWords and IsKeyword.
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
  bool agree = found == expected && byte_by_byte == expected;
  std::string by_masks;
  const bool too_many = CountWords(line) > kMaxWordsPerLine;
  for (const Classifier& c : Classifiers()) {
    const auto find = [&](std::string_view l, KeywordSpans& spans) {
      return keyword_scan::FindKeywordsByMasks(l, spans, c.classify);
    };
    KeywordSpans unused;
    const bool left = find(line, unused) < 0;
    const Words words = way(find);
    agree = agree && left == too_many && (left || words == expected);
    by_masks += std::string(", by masks and ") + c.name + " " +
                (left ? "left" : ::testing::PrintToString(words));
  }
  if (!agree) {
    return ::testing::AssertionFailure()
           << ::testing::PrintToString(line) << ": expected "
           << ::testing::PrintToString(expected) << ", found "
           << ::testing::PrintToString(found) << ", byte by byte "
           << ::testing::PrintToString(byte_by_byte) << by_masks;
  }
  return ::testing::AssertionSuccess();
}

// Lines with every byte value at every place, and of every length from 0
// to 255 (and past it) of bytes drawn from all 256 values and from those
// at the edges of the classes, where a range compare goes wrong.
std::vector<std::string> EveryByteAndLength() {
  std::vector<std::string> lines;
  for (int first = 0; first < 256; ++first) {
    std::string line(255, ' ');
    for (size_t i = 0; i < line.size(); ++i) {
      line[i] = static_cast<char>((first + static_cast<int>(i)) % 256);
    }
    lines.push_back(line);
  }
  const std::string edges = std::string(1, '\0') +
                            "\x1F !\"#&'()*+,-/09:;?@AZ[\\]^_`az{\x7F\x80"
                            "\x9F\xA0\xC1\xDA\xE1\xFA\xFF";
  std::mt19937 random(5);
  for (size_t length = 0; length <= 260; ++length) {
    for (int n = 0; n < 8; ++n) {
      std::string any(length, ' '), edge(length, ' ');
      for (char& c : any) c = static_cast<char>(random() % 256);
      for (char& c : edge) c = edges[random() % edges.size()];
      lines.push_back(any);
      lines.push_back(edge);
    }
  }
  return lines;
}

TEST(ClassifyLine, GivesEachByteItsClassesOnEveryWay) {
  for (const Classifier& c : Classifiers()) {
    for (const std::string& whole : EveryByteAndLength()) {
      const std::string_view line = std::string_view(whole).substr(0, 255);
      keyword_scan::LineMasks masks;
      const size_t words = c.classify(line, masks);
      ASSERT_EQ(words, line.size() / 64 + 1) << c.name;
      // Bit by bit from the classes' definitions: past the line's end
      // delimiters to the end of its last word, then a clear word.
      for (size_t i = 0; i < 64 * (words + 1); ++i) {
        const unsigned char b =
            i < line.size() ? static_cast<unsigned char>(line[i]) : 0;
        const bool in = i < line.size();
        const bool delimiter =
            in ? WordDelimiters.find(static_cast<char>(b)) != std::string::npos
               : i < 64 * words;
        const auto bit = [&](const keyword_scan::LineMask& mask) {
          return (mask[i / 64] >> (i % 64) & 1) != 0;
        };
        ASSERT_EQ(bit(masks.delimiter), delimiter)
            << c.name << " byte " << i << " of "
            << ::testing::PrintToString(whole);
        ASSERT_EQ(bit(masks.upper), in && b >= 'A' && b <= 'Z')
            << c.name << " byte " << i << " of "
            << ::testing::PrintToString(whole);
        ASSERT_EQ(bit(masks.lower), in && b >= 'a' && b <= 'z')
            << c.name << " byte " << i << " of "
            << ::testing::PrintToString(whole);
        ASSERT_EQ(bit(masks.digit), in && b >= '0' && b <= '9')
            << c.name << " byte " << i << " of "
            << ::testing::PrintToString(whole);
      }
    }
  }
}

TEST(ForEachKeyword, AgreesWithSplitAndTestOnEveryByteAndLength) {
  for (const std::string& line : EveryByteAndLength()) {
    ASSERT_TRUE(FindsTheKeywords(line));
  }
}

TEST(ForEachKeyword, AgreesWithSplitAndTestNearTheWordLimit) {
  // 37 to 42 words, a keyword as the 39th and the 40th, from below the 79
  // bytes that 40 words need at least to past the 255 taken, with
  // delimiters before, between and after them; and 128 words, the most
  // that 255 bytes hold.
  const std::vector<std::string> fillers = {"x", "Q", "Q1AB", "ab1"};
  const std::vector<std::string> gaps = {" ", ",", " ,", "  -"};
  const std::vector<std::string> ends = {"", " ", ".."};
  std::vector<std::string> lines;
  for (int count = 37; count <= 42; ++count) {
    for (const std::string& filler : fillers) {
      for (const std::string& gap : gaps) {
        for (const std::string& end : ends) {
          std::string line = end;
          for (int i = 0; i < count; ++i) {
            if (i > 0) line += gap;
            line += i == 38 ? "Q1CD" : i == 39 ? "Q2CD" : filler;
          }
          lines.push_back(line + end);
        }
      }
    }
  }
  std::string most;
  for (int i = 0; i < 128; ++i) most += i == 0 ? "Q" : " Q";
  lines.push_back(most);
  for (const std::string& line : lines) ASSERT_TRUE(FindsTheKeywords(line));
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
