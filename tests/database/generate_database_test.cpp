/*
 * Runs GenerateDatabase on small input files and compares the database, the console text, the
 * final slow-mode setting and the memory charge with hand-built expectations. Generate is the
 * shared path: it writes a fixed four-paragraph text and the given sorted references, runs the
 * writer and reads the result back. File names are relative, so a test sets up its ScopedTempDir
 * before it writes or generates anything.
 */
#include "database/generate_database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dos/dos_error.h"
#include "test_support.h"

namespace korvada {
namespace {

using testing::ConsoleCapture;
using testing::DirectoryEntries;
using testing::DosLines;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

// Paragraphs: 1 of two lines, 2 of one, 3 a lone blank line, 4 of one.
// Loaded they cost 8 + 360 + 272 + 184 + 272 = 1096 bytes.
constexpr char kText[] =
    "Q1AB on 20m\r\nQSL via Q2CD\r\n\r\n"
    "Q2CD news\r\n\r\n"
    "\r\n"
    "Q3EF and Q1AB\r\n\r\n";
// The closing blank line is left out, since the footer follows the last line of text directly.
// Paragraph 3 has no text, so a reference to it yields a footer alone.
const std::string kP1 = "Q1AB on 20m\r\nQSL via Q2CD\r\n";
const std::string kP2 = "Q2CD news\r\n";
const std::string kP4 = "Q3EF and Q1AB\r\n";
// Must stay above the footers, which are built from it in order of declaration.
const std::string kSpaces(54, ' ');
const std::string kF1 = kSpaces + "[ARRLDXB\\ARLD045.TXT]\r\n--\r\n";
const std::string kF2 = kSpaces + "[OPDX\\OPDX123.TXT]\r\n--\r\n";
const std::string kNoFile = kSpaces + "[]\r\n--\r\n";

// The INDEX record up to its group lines.
std::string Index(const std::vector<std::string>& group_lines) {
  // The closing marker is left off; the first Record supplies it, or kEnd when there is none.
  return DosLines({"INDEX", ""}) + DosLines(group_lines);
}

// A keyword record, opened by the "&&" that closes the record before it.
std::string Record(const std::string& keyword, const std::string& body) {
  return "&&\r\n" + keyword + "\r\n" + body;
}

const std::string kEnd = "&&\r\n";

// slow_mode is the setting after the run, which can differ from the option passed in; memory_used
// is what is still charged on return.
struct Generated {
  std::string database;
  std::string console;
  bool slow_mode;
  std::int64_t memory_used;
};

// The lines, each ended by LF alone: a file read line by line, not mapped.
std::string UnixLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Runs the writer on kText and `sorted` in the current directory.
Generated Generate(const std::vector<std::string>& sorted,
                   bool slow_option = false, std::int64_t capacity = 1 << 20,
                   bool quiet = false, bool unix_sorted = false) {
  WriteFile("KORVADA.TXT", kText);
  WriteFile("KEYWORDS.SRT", unix_sorted ? UnixLines(sorted) : DosLines(sorted));
  FileTable table;
  // Files count from 1 in the order added, so a sorted line ending in "2 4" means paragraph 4 with
  // the OPDX footer.
  table.Add("ARRLDXB\\ARLD045.TXT");
  table.Add("OPDX\\OPDX123.TXT");
  RunSettings settings;
  settings.OutputName = "OUT.DB";
  settings.SlowMode = slow_option;
  settings.QuietMode = quiet;
  WorkMemory memory(capacity);
  Generated result;
  {
    ConsoleCapture console;
    GenerateDatabase(settings, table, memory);
    result.console = console.text();
  }
  result.database = ReadFile("OUT.DB");
  // Read after the call because GenerateDatabase turns SlowMode on itself when the text does not
  // fit.
  result.slow_mode = settings.SlowMode;
  result.memory_used = memory.used();
  return result;
}

// Without keywords the INDEX record still has its heading, blank line and closing marker. An empty
// text shows no memory figure, only the line end that follows them.
TEST(GenerateDatabase, NoKeywordsGiveAnEmptyIndex) {
  ScopedTempDir dir;
  WriteFile("KORVADA.TXT", "");
  WriteFile("KEYWORDS.SRT", "");
  RunSettings settings;
  settings.OutputName = "OUT.DB";
  WorkMemory memory(1 << 20);
  ConsoleCapture console;
  GenerateDatabase(settings, FileTable(), memory);
  EXPECT_EQ(ReadFile("OUT.DB"), "INDEX\r\n\r\n&&\r\n");
  EXPECT_EQ(console.text(),
            "Generating output file OUT.DB\n"
            "Reading text into memory...\n"
            "\n"
            "INDEX \n");
}

TEST(GenerateDatabase, WritesEveryReferencedParagraphInBothModes) {
  struct Case {
    const char* what;
    std::vector<std::string> sorted;
    std::string database;
  };
  // Many more references than are split ahead at once, in a pattern that
  // shows one written twice or left out.
  std::vector<std::string> many;
  std::string many_body;
  for (int i = 0; i < 1000; ++i) {
    // Paragraphs cycle by three and files by two, so file and paragraph repeat only every six
    // references: 1 1, 2 2, 1 4, 2 1, 1 2, 2 4. Neighbours differ in both, so a lost or doubled
    // reference puts what follows out of step.
    const int paragraph = i % 3 == 0 ? 1 : i % 3 == 1 ? 2 : 4;
    const int file = 1 + i % 2;
    many.push_back("Q1AB 8#* " + std::to_string(file) + " " +
                   std::to_string(paragraph));
    many_body += (paragraph == 1   ? kP1
                  : paragraph == 2 ? kP2
                                   : kP4) +
                 (file == 1 ? kF1 : kF2);
  }
  // Among the references that name no file or no paragraph, file numbers 0, 3 and 257 give the
  // empty footer, while 65538 names file 2, as 65538 - 65536 = 2: the number wraps at 16 bits, not
  // at 8. Paragraph 9 is past the end and 3 is blank, so both give only a footer. A line without a
  // paragraph number gets paragraph 1.
  const Case cases[] = {
      {"one keyword, two references",
       {"Q1AB 8#* 1 1", "Q1AB 8#+ 2 4"},
       Index({"Q: Q1AB "}) + Record("Q1AB", kP1 + kF1 + kP4 + kF2) + kEnd},
      {"a repeated keyword listed once, a paragraph under each keyword",
       {"Q1AB 8#* 1 1", "Q1AB 8#* 1 4", "Q2CD 8#* 1 1", "Q2CD 8#* 1 2",
        "QSL 8#* 1 1"},
       Index({"Q: Q1AB Q2CD QSL "}) + Record("Q1AB", kP1 + kF1 + kP4 + kF1) +
           Record("Q2CD", kP1 + kF1 + kP2 + kF1) + Record("QSL", kP1 + kF1) +
           kEnd},
      {"one group per first character",
       {"9A1A 8#* 2 4", "Q1AB 8#* 1 1", "Q3EF 8#* 2 4", "R1AB 8#* 2 2"},
       Index({"9: 9A1A ", "Q: Q1AB Q3EF ", "R: R1AB "}) +
           Record("9A1A", kP4 + kF2) + Record("Q1AB", kP1 + kF1) +
           Record("Q3EF", kP4 + kF2) + Record("R1AB", kP2 + kF2) + kEnd},
      {"references that name no file or no paragraph",
       {"Q1AB 8#* 0 1", "Q1AB 8#* 3 4", "Q1AB 8#* 257 1", "Q1AB 8#* 1 9",
        "Q1AB 8#* 1 3", "Q1AB 8#* 2", "Q1AB 8#* 65538 2"},
       Index({"Q: Q1AB "}) +
           Record("Q1AB", kP1 + kNoFile + kP4 + kNoFile + kP1 + kNoFile + kF1 +
                              kF1 + kP1 + kF2 + kP2 + kF2) +
           kEnd},
      {"a thousand references", many,
       Index({"Q: Q1AB "}) + Record("Q1AB", many_body) + kEnd},
  };
  // Both modes, both line ends and both quiet settings make eight runs of each case, which must
  // all give the same bytes.
  for (const Case& c : cases) {
    for (const bool slow : {false, true}) {
      for (const bool unix_sorted : {false, true}) {
        // Quiet, the paragraphs reach the file through the writing threads.
        for (const bool quiet : {false, true}) {
          ScopedTempDir dir;
          EXPECT_EQ(
              Generate(c.sorted, slow, 1 << 20, quiet, unix_sorted).database,
              c.database)
              << c.what << (slow ? " (slow)" : " (fast)")
              << (unix_sorted ? ", LF-only KEYWORDS.SRT" : "")
              << (quiet ? ", quiet" : "");
        }
      }
    }
  }
}

// A group line is a 3-character prefix, then each keyword with a space. Twelve 5-character
// keywords take 3 + 12 * 6 = 75; a thirteenth would make 81, so it starts a continuation line. The
// three spaces there take the same room as the prefix, so that line holds twelve as well. A new
// first character starts its own line however short the current one is.
TEST(GenerateDatabase, IndexLinesStayBelow78Characters) {
  std::vector<std::string> five;
  for (int i = 1; i <= 25; ++i) {
    // The padding keeps the names at five characters and in ascending order.
    five.push_back((i < 10 ? "QAA0" : "QAA") + std::to_string(i));
  }
  auto first = [&](int n) {
    return std::vector<std::string>(five.begin(), five.begin() + n);
  };
  auto listed = [](const std::vector<std::string>& keywords) {
    std::string text;
    for (const std::string& k : keywords) text += k + " ";
    return text;
  };
  auto with = [](std::vector<std::string> keywords, const std::string& more) {
    keywords.push_back(more);
    return keywords;
  };
  const std::string twelve = "Q: " + listed(first(12)) + "\r\n";
  ASSERT_EQ(twelve.size(), 75u + 2);
  struct Case {
    std::vector<std::string> keywords;
    std::string groups;
  };
  const Case cases[] = {
      {first(12), twelve},
      {first(13), twelve + "   QAA13 \r\n"},
      // 3 + 11 * 6 = 69: a 7-character keyword ends the line at 77, an
      // 8-character one would reach 78 and goes to a continuation line.
      {with(first(11), "QZZZZZZ"), "Q: " + listed(first(11)) + "QZZZZZZ \r\n"},
      {with(first(11), "QZZZZZZZ"),
       "Q: " + listed(first(11)) + "\r\n   QZZZZZZZ \r\n"},
      {first(25), twelve + "   " +
                      listed(std::vector<std::string>(five.begin() + 12,
                                                      five.begin() + 24)) +
                      "\r\n   QAA25 \r\n"},
      {with(first(13), "R1AB"), twelve + "   QAA13 \r\nR: R1AB \r\n"},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    std::vector<std::string> sorted;
    for (const std::string& k : c.keywords) sorted.push_back(k + " 8#* 1 1");
    const std::string database = Generate(sorted).database;
    // Only the INDEX record is compared; substr cuts off the keyword records after it.
    const std::string index = "INDEX\r\n\r\n" + c.groups + "&&\r\n";
    EXPECT_EQ(database.substr(0, index.size()), index) << listed(c.keywords);
  }
}

TEST(GenerateDatabase, AnIndexOfMegabytesIsWrittenWhole) {
  // 70000 keywords of 60 characters, one to a group line: more INDEX
  // record than is worked out ahead, so the writer makes it itself.
  ScopedTempDir dir;
  std::vector<std::string> sorted;
  std::string groups;
  for (int i = 0; i < 70000; ++i) {
    std::string keyword = "Q1" + std::string(54, 'K');
    // Position 56 is the end of the string, and each later letter goes in front of the earlier
    // ones, so the most significant base-26 digit comes first and the keywords ascend: i = 27
    // gives AABB. Four letters allow 456976 values, so none of the 70000 repeats.
    for (int n = i, d = 0; d < 4; ++d, n /= 26) {
      keyword.insert(keyword.begin() + 56, static_cast<char>('A' + n % 26));
    }
    // kText has no paragraph 99, so each keyword record holds just a footer.
    sorted.push_back(keyword + " 8#* 1 99");
    // A line is 3 + 60 + 1 = 64 characters and a second keyword would make it 125. With CR LF the
    // group lines come to 66 * 70000 = 4620000 bytes.
    groups += (i == 0 ? "Q: " : "   ") + keyword + " \r\n";
  }
  const std::string index = "INDEX\r\n\r\n" + groups + "&&\r\n";
  const std::string database = Generate(sorted, false, 1 << 20, true).database;
  // A plain true or false keeps a mismatch from printing megabytes.
  EXPECT_TRUE(database.compare(0, index.size(), index) == 0);
}

TEST(GenerateDatabase, ConsoleShowsTheLoadTheModeAndTheReferences) {
  const std::vector<std::string> sorted = {"9A1A 8#* 2 4", "Q1AB 8#* 1 1",
                                           "Q1AB 8#* 2 4", "Q3EF 8#* 2 4"};
  const std::string database =
      Index({"9: 9A1A ", "Q: Q1AB Q3EF "}) + Record("9A1A", kP4 + kF2) +
      Record("Q1AB", kP1 + kF1 + kP4 + kF2) + Record("Q3EF", kP4 + kF2) + kEnd;
  // A keyword gets one dot per reference; INDEX has two here, with two group lines.
  const std::string references = "INDEX ..\n9A1A .\nQ1AB ..\nQ3EF .\n";
  // The capacity of 100000 less the charges so far: 8, then 360, 272 and 184. The last paragraph's
  // 272 is charged without a figure of its own, which is why 1096 bytes are in use but 98904 is
  // not shown.
  const std::string figures =
      "Memory left: 99992 Bytes   \rMemory left: 99632 Bytes   \r"
      "Memory left: 99360 Bytes   \rMemory left: 99176 Bytes   \r";
  const std::string heading =
      "Generating output file OUT.DB\nReading text into memory...\n";
  struct Case {
    const char* what;
    bool slow_option;
    std::int64_t capacity;
    bool quiet;
    std::string console;
    bool slow_after;
    std::int64_t memory_used;
  };
  // A text that does not fit gives back its charges, hence 0 in use. Quiet empties the console but
  // does not stop the switch to slow mode.
  const Case cases[] = {
      {"fast", false, 100000, false, heading + figures + "\n" + references,
       false, 1096},
      // The text stays loaded, unused, until the run ends.
      {"-s", true, 100000, false,
       heading + figures + "\nSwitching to slow processing mode\n" + references,
       true, 1096},
      // 4500 bytes: after 8 and 360 there are 4132 free, after 272 more
      // only 3860; the figure line is left for the next line to overwrite.
      {"text too big", false, 4500, false,
       heading +
           "Memory left: 4492 Bytes   \rMemory left: 4132 Bytes   \r"
           "Switching to slow processing mode\n" +
           references,
       true, 0},
      {"quiet", false, 100000, true, "", false, 1096},
      {"quiet, text too big", false, 4500, true, "", true, 0},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    const Generated g = Generate(sorted, c.slow_option, c.capacity, c.quiet);
    EXPECT_EQ(g.console, c.console) << c.what;
    EXPECT_EQ(g.database, database) << c.what;
    EXPECT_EQ(g.slow_mode, c.slow_after) << c.what;
    EXPECT_EQ(g.memory_used, c.memory_used) << c.what;
  }
}

TEST(GenerateDatabase, AFailedRunKeepsTheOldDatabase) {
  ScopedTempDir dir;
  WriteFile("KORVADA.TXT", kText);
  WriteFile("OUT.DB", "old database\r\n");
  RunSettings settings;
  settings.OutputName = "OUT.DB";
  settings.QuietMode = true;
  WorkMemory memory(1 << 20);
  // KEYWORDS.SRT is missing: the run fails after the output is opened.
  try {
    GenerateDatabase(settings, FileTable(), memory);
    ADD_FAILURE() << "no run-time error";
  } catch (const dos::RunTimeError& error) {
    EXPECT_EQ(error.code(), 2);
    EXPECT_EQ(error.name(), "KEYWORDS.SRT");
  }
  EXPECT_EQ(ReadFile("OUT.DB"), "old database\r\n");
  // The exact listing shows that no partly written output is left under another name.
  EXPECT_EQ(DirectoryEntries(),
            (std::set<std::string>{"KORVADA.TXT", "OUT.DB"}));
}

}  // namespace
}  // namespace korvada
