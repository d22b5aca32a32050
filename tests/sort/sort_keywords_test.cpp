#include "sort/sort_keywords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dos/text_reader.h"
#include "sort/followed_keys.h"
#include "test_support.h"
#include "text/short_string.h"
#include "work/stops.h"
#include "work/work_memory.h"

namespace korvada {
namespace {

using testing::ConsoleCapture;
using testing::DosLines;
using testing::QuietSettings;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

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

// The lines each once, in CompareBytes order, as KEYWORDS.SRT holds them.
std::string ByteOrderedSet(const std::vector<std::string>& lines) {
  const auto less = [](const std::string& a, const std::string& b) {
    return CompareBytes(a, b) < 0;
  };
  const std::set<std::string, decltype(less)> distinct(lines.begin(),
                                                       lines.end(), less);
  return DosLines(std::vector<std::string>(distinct.begin(), distinct.end()));
}

// `count` lines of `head` and up to `most` bytes from the alphabet.
std::vector<std::string> WithTails(std::mt19937& random,
                                   const std::string& head, int count,
                                   size_t most) {
  const std::string alphabet("\0\x01 AQ1\x7F\x80\xFF", 9);
  std::vector<std::string> lines;
  for (int n = 0; n < count; ++n) {
    std::string line = head;
    for (size_t i = random() % (most + 1); i > 0; --i) {
      line += alphabet[random() % alphabet.size()];
    }
    lines.push_back(line);
  }
  return lines;
}

TEST(SortKeywords, AgreesWithAByteOrderedSetWhereLinesShareLongBeginnings) {
  // Keys are split by their first sixteen bytes, then, where many share
  // those, by the sixteen after, and so on: enough lines share each edge
  // to be split there, and in the largest on several threads.
  std::mt19937 random(5);
  const std::string head(200, 'Q');
  const std::string numbered = "Q1ABCDEFGHIJ 8#* 12345 ";  // 23 bytes
  std::vector<std::string> prefixes;
  for (size_t length = 0; length <= 70; ++length) {
    for (const std::string& end : {std::string(), std::string(1, '\0'),
                                   std::string(2, '\0'), std::string("\x80")}) {
      prefixes.insert(prefixes.end(), 3, head.substr(0, length) + end);
    }
  }
  std::vector<std::string> one_long(500, head);
  for (const std::string& last : {std::string(1, '\0'), std::string("\x80"),
                                  std::string("P"), std::string("R")}) {
    one_long.push_back(head.substr(0, 199) + last);
    one_long.push_back(head + last);
  }
  one_long.push_back(head.substr(0, 199));
  std::vector<std::string> empty_among_others(100, "");
  for (const std::string& line : WithTails(random, "", 300, 3)) {
    empty_among_others.push_back(line);
  }
  // Already in their groups by the first byte, or by the first after the
  // sixteen all share: the groups of two are left as they are, the wrong
  // way round, unless they are sorted too.
  std::vector<std::string> pairs;
  for (int c = 0x20; c <= 0xFF; ++c) {
    for (const std::string& line :
         {std::string(1, static_cast<char>(c)),
          numbered.substr(0, 16) + static_cast<char>(c)}) {
      pairs.push_back(line + "B");
      pairs.push_back(line + "A");
    }
  }
  std::stable_partition(
      pairs.begin(), pairs.end(),
      [&](const std::string& line) { return line.size() == 2; });
  struct Case {
    const char* what;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"equal in sixteen bytes, differing after them",
       WithTails(random, numbered.substr(0, 16), 400, 24)},
      {"equal in 40 bytes, on several threads",
       WithTails(random, head.substr(0, 40), 40000, 20)},
      {"all beginning with the same nine bytes",
       WithTails(random, numbered.substr(0, 9), 3000, 20)},
      {"each the beginning of the next, or padded with NUL or 0x80", prefixes},
      {"one 200-byte line many times, and lines differing at its end",
       one_long},
      {"empty lines among short ones", empty_among_others},
      {"pairs under each byte, the larger first", pairs},
  };
  for (const Case& c : cases) {
    std::string lf_only;
    for (const std::string& line : c.lines) lf_only += line + "\n";
    for (const std::string& input : {DosLines(c.lines), lf_only}) {
      ScopedTempDir dir;
      EXPECT_EQ(SortedFrom(input), ByteOrderedSet(c.lines))
          << c.what << (input == lf_only ? ", LF" : ", CR LF");
    }
  }
}

TEST(SortKeyArray, WritesTheSameLinesInAnyNumberOfPieces) {
  // Runs of equal keys of every length, so that pieces begin and end
  // inside them, and a piece may hold only repeats.
  std::mt19937 random(17);
  std::string text;
  std::vector<std::pair<size_t, size_t>> spans;
  for (int n = 0; n < 40000; ++n) {
    const std::string key =
        "K" + std::to_string(random() % 300) + std::string(random() % 3, 'x');
    spans.emplace_back(text.size(), key.size());
    text += key + "\r\n";
  }
  const std::string_view view = text;
  std::string one_by_one;
  {
    WorkMemory memory(1 << 24);
    SortKeyArray keys(memory, text);
    for (const auto& [at, size] : spans) keys.InsertKey(view.substr(at, size));
    keys.WriteSorted([&](std::string_view line) { one_by_one += line; });
  }
  for (const size_t jobs : {1, 2, 3, 7, 8}) {
    WorkMemory memory(1 << 24);
    SortKeyArray keys(memory, text);
    for (const auto& [at, size] : spans) keys.InsertKey(view.substr(at, size));
    std::string in_pieces;
    keys.WriteSortedLines(jobs, [&](std::shared_ptr<const std::string> lines) {
      in_pieces += *lines;
    });
    EXPECT_TRUE(in_pieces == one_by_one) << jobs << " pieces";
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
  // 4160 bytes: two keys leave exactly 4096 free, a third leaves 4064. The
  // same where the keys were followed as the file was written.
  for (const bool follow : {false, true}) {
    for (const int keys : {2, 3}) {
      SCOPED_TRACE((follow ? "followed, " : "") + std::to_string(keys));
      ScopedTempDir dir;
      std::vector<std::string> lines;
      for (int i = 1; i <= keys; ++i) {
        lines.push_back("Q1AB 8#* 1 " + std::to_string(i));
      }
      WriteFile("KEYWORDS.TXT", DosLines(lines));
      FollowedKeys followed(4160);
      followed.Written(DosLines(lines));
      followed.Closed(dos::DosTextReader("KEYWORDS.TXT").Version());
      WorkMemory memory(4160);
      FollowedKeys* const keys_followed = follow ? &followed : nullptr;
      if (keys == 2) {
        EXPECT_NO_THROW(SortKeywords(QuietSettings(), memory, keys_followed));
        EXPECT_EQ(ReadFile("KEYWORDS.SRT"), DosLines(lines));
      } else {
        EXPECT_THROW(SortKeywords(QuietSettings(), memory, keys_followed),
                     TooManyFilesStop);
      }
    }
  }
}

}  // namespace
}  // namespace korvada
