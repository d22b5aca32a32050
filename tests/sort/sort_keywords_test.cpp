#include "sort/sort_keywords.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"
#include "text/short_string.h"
#include "work/stops.h"
#include "work/work_memory.h"

namespace korvada {
namespace {

using testing::ConsoleCapture;
using testing::DosLines;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

RunSettings QuietSettings() {
  RunSettings settings;
  settings.QuietMode = true;
  return settings;
}

// KEYWORDS.SRT after sorting `input` with plenty of work memory.
std::string SortedFrom(const std::string& input) {
  WriteFile("KEYWORDS.TXT", input);
  WorkMemory memory(1 << 22);
  SortKeywords(QuietSettings(), memory);
  return ReadFile("KEYWORDS.SRT");
}

TEST(SortKeywords, WritesEachDistinctLineOnceInByteOrder) {
  struct Case {
    const char* what;
    std::vector<std::string> input;
    std::vector<std::string> sorted;
  };
  const Case cases[] = {
      {"empty input", {}, {}},
      {"two identical lines",
       {"Q1AB 8#* 1 3", "Q1AB 8#* 1 3"},
       {"Q1AB 8#* 1 3"}},
      {"equal in the first 20 characters only",
       {"Q1ABCDEFGHIJK 8#* 1 12", "Q1ABCDEFGHIJK 8#* 1 11"},
       {"Q1ABCDEFGHIJK 8#* 1 11", "Q1ABCDEFGHIJK 8#* 1 12"}},
      {"a keyword before a longer one it begins",
       {"Q1ABC 8#* 1 2", "Q1AB 8#* 1 3"},
       {"Q1AB 8#* 1 3", "Q1ABC 8#* 1 2"}},
      {"digits before letters",
       {"Q1AB 8#* 1 1", "9A1A 8#* 1 1"},
       {"9A1A 8#* 1 1", "Q1AB 8#* 1 1"}},
      {"file and paragraph numbers compare as text",
       {"Q1AB 8#* 9 1", "Q1AB 8#* 10 1", "Q1AB 8#* 1 13", "Q1AB 8#* 1 120"},
       {"Q1AB 8#* 1 120", "Q1AB 8#* 1 13", "Q1AB 8#* 10 1", "Q1AB 8#* 9 1"}},
      {"the date code before the file index",
       {"Q1AB 8#+ 1 1", "Q1AB 8#* 2 1"},
       {"Q1AB 8#* 2 1", "Q1AB 8#+ 1 1"}},
      {"a shorter line first when it is a prefix",
       {"Q1AB 8#* 1 12", "Q1AB 8#* 1 1"},
       {"Q1AB 8#* 1 1", "Q1AB 8#* 1 12"}},
      {"bytes above 127 after ASCII",
       {"Q1AB\xC4 8#* 1 1", "Q1ABZ 8#* 1 1", "Q1AB\x7F 8#* 1 1"},
       {"Q1ABZ 8#* 1 1", "Q1AB\x7F 8#* 1 1", "Q1AB\xC4 8#* 1 1"}},
      {"a tab before a space",
       {"Q1AB 8#* 1 1", "Q1AB\tQ2CD 8#* 1 1"},
       {"Q1AB\tQ2CD 8#* 1 1", "Q1AB 8#* 1 1"}},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    EXPECT_EQ(SortedFrom(DosLines(c.input)), DosLines(c.sorted)) << c.what;
  }
}

TEST(SortKeywords, AgreesWithAByteOrderedSetOnRandomLines) {
  // Lines over bytes that meet at the edges of the sixteen-byte prefix:
  // NUL against the end of a shorter line, 0x7F against 0x80 and above,
  // lengths across bytes 8 and 16; enough of them to be sorted on several
  // threads. Where most are one line, a split would crowd one part, and
  // they are sorted in runs and merged instead.
  const std::string alphabet("\0\x01 AQ1\x7F\x80\xFF", 9);
  for (const bool mostly_one : {false, true}) {
    std::mt19937 random(11);
    std::vector<std::string> lines;
    for (int n = 0; n < 60000; ++n) {
      if (mostly_one && n % 4 != 0) {
        lines.push_back("Q1AB 8#* 1 3");
        continue;
      }
      std::string line(random() % 21, ' ');
      for (char& c : line) c = alphabet[random() % alphabet.size()];
      lines.push_back(line);
    }
    const auto less = [](const std::string& a, const std::string& b) {
      return CompareBytes(a, b) < 0;
    };
    const std::set<std::string, decltype(less)> expected(lines.begin(),
                                                         lines.end(), less);
    const std::string sorted =
        DosLines(std::vector<std::string>(expected.begin(), expected.end()));
    // CR LF lines are sorted where they lie in the mapped file, LF-only ones
    // read and copied: the same either way.
    std::string lf_only;
    for (const std::string& line : lines) lf_only += line + "\n";
    for (const std::string& input : {DosLines(lines), lf_only}) {
      ScopedTempDir dir;
      EXPECT_EQ(SortedFrom(input), sorted)
          << (input == lf_only ? "LF" : "CR LF")
          << (mostly_one ? ", mostly one line" : "");
    }
  }
}

TEST(SortKeywords, ThirtyThousandEqualLinesGiveOne) {
  ScopedTempDir dir;
  std::string input;
  for (int i = 0; i < 30000; ++i) input += "Q1AB 8#* 1 3\r\n";
  EXPECT_EQ(SortedFrom(input), "Q1AB 8#* 1 3\r\n");
}

TEST(SortKeywords, ThirtyThousandLinesInReverseOrder) {
  ScopedTempDir dir;
  char line[32];
  std::string input;
  for (int i = 30000; i >= 1; --i) {
    std::snprintf(line, sizeof line, "Q1AB 8#* 1 %05d\r\n", i);
    input += line;
  }
  std::string expected;
  for (int i = 1; i <= 30000; ++i) {
    std::snprintf(line, sizeof line, "Q1AB 8#* 1 %05d\r\n", i);
    expected += line;
  }
  EXPECT_EQ(SortedFrom(input), expected);
}

TEST(SortKeywords, ShowsTheFreeMemoryAfterEveryKeyAndReleasesIt) {
  ScopedTempDir dir;
  // Each line with its length: up to 20 characters a key costs 32 bytes,
  // a longer one 1 + length + 8 rounded up to 8.
  const std::vector<std::pair<std::string, size_t>> lines = {
      {"Q1AB 8#* 1 1", 12},
      {"Q1ABCDEFGH 8#* 1 123", 20},
      {"Q1ABCDEFGH 8#* 1 1234", 21},
      {"Q1ABCDEFGH 8#* 1 123456", 23},
      {"Q1ABCDEFGH 8#* 1 1234567", 24},
      {"Q1ABCDEFGHIJKLMNOPQR 8#* 1 1234", 31},
      {"Q1ABCDEFGHIJKLMNOPQR 8#* 1 12345", 32},
  };
  std::vector<std::string> text;
  for (const auto& [line, length] : lines) {
    ASSERT_EQ(line.size(), length) << line;
    text.push_back(line);
  }
  WriteFile("KEYWORDS.TXT", DosLines(text));
  WorkMemory memory(10100);
  memory.Allocate(200);
  ConsoleCapture console;
  SortKeywords(RunSettings(), memory);
  EXPECT_EQ(console.text(),
            "Tree-Sorting keywords ...\n"
            "Memory left: 9868 Bytes   \r"
            "Memory left: 9836 Bytes   \r"
            "Memory left: 9804 Bytes   \r"
            "Memory left: 9772 Bytes   \r"
            "Memory left: 9732 Bytes   \r"
            "Memory left: 9692 Bytes   \r"
            "Memory left: 9644 Bytes   \r"
            "Writing sorted keywords...\n");
  EXPECT_EQ(memory.used(), 200);
  EXPECT_EQ(ReadFile("KEYWORDS.SRT"), DosLines(text));
}

TEST(SortKeywords, StopsWhenFewerThan4096BytesAreLeft) {
  // 4160 bytes: two keys leave exactly 4096 free, a third leaves 4064.
  for (const int keys : {2, 3}) {
    ScopedTempDir dir;
    std::vector<std::string> lines;
    for (int i = 1; i <= keys; ++i) {
      lines.push_back("Q1AB 8#* 1 " + std::to_string(i));
    }
    WriteFile("KEYWORDS.TXT", DosLines(lines));
    WorkMemory memory(4160);
    if (keys == 2) {
      EXPECT_NO_THROW(SortKeywords(QuietSettings(), memory));
      EXPECT_EQ(ReadFile("KEYWORDS.SRT"), DosLines(lines));
    } else {
      EXPECT_THROW(SortKeywords(QuietSettings(), memory), TooManyFilesStop);
    }
  }
}

}  // namespace
}  // namespace korvada
