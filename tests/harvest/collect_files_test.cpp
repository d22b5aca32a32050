/*
 * Tests CollectFiles, which gathers bulletins from the search directories into KORVADA.TXT, writes
 * keyword references to KEYWORDS.TXT, enters the accepted files in a FileTable and reports
 * progress on the console. Most tests build a small tree in a temporary directory, run the
 * collection with settings from SettingsFor, and compare complete files, console text and table
 * entries. Others cover its limits: file age, path length, work memory and number of files. Two
 * helpers, ApproximateAge and DateCode, are tested by themselves, and the last test goes through
 * RunProgram to see how the whole run ends.
 */
#include "harvest/collect_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dos/dos_error.h"
#include "run/run_driver.h"
#include "test_support.h"
#include "work/file_table.h"
#include "work/run_settings.h"
#include "work/stops.h"
#include "work/work_memory.h"

namespace korvada {
namespace {

using korvada::testing::ConsoleCapture;
using korvada::testing::DaysAgo;
using korvada::testing::LocalTime;
using korvada::testing::PathExists;
using korvada::testing::ReadFile;
using korvada::testing::ScopedTempDir;
using korvada::testing::SetModificationTime;
using korvada::testing::WriteFile;

// The expected ages fit 365 days a year, 30 a month and the plain difference of the days. From 31
// Dec 1990 to 1 Jan 1991 that is 365 - 11 * 30 - 30 = 5, and from 31 Jan to 1 Feb it is 30 - 30 =
// 0. A negative result wraps in 16 bits, so a file dated one day ahead gets 65535.
TEST(ApproximateAge, CountsThirtyDayMonthsModulo65536) {
  const struct {
    dos::DosDate today, file;
    std::uint16_t age;
  } cases[] = {
      {{1991, 2, 1}, {1991, 1, 31}, 0},
      {{1991, 3, 1}, {1991, 2, 28}, 3},
      {{1991, 1, 1}, {1990, 12, 31}, 5},
      {{1991, 11, 2}, {1991, 11, 2}, 0},
      {{1991, 11, 2}, {1991, 10, 2}, 30},
      {{1991, 1, 1}, {1991, 1, 2}, 65535},  // a day in the future
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ApproximateAge(c.today, c.file), c.age)
        << c.file.year << "-" << c.file.month << "-" << c.file.day << " on "
        << c.today.year << "-" << c.today.month << "-" << c.today.day;
  }
}

// The year counts modulo 100. For 2 Nov 1991 the codes are 91 + 32 = 123 '{', 11 + 32 = 43 '+' and
// 2 + 32 = 34 '"'; 2000 gives 0 + 32, a space. The year 1999 gives 131, which lies outside ASCII
// and is therefore written as \x83.
TEST(DateCode, AddsThirtyTwoToYearMonthAndDay) {
  EXPECT_EQ(DateCode({1991, 11, 2}), "{+\"");
  EXPECT_EQ(DateCode({2000, 1, 5}), " !%");
  EXPECT_EQ(DateCode({1999, 12, 31}), "\x83,?");
}

void WriteBulletin(const std::string& path, const std::string& bytes,
                   std::time_t when) {
  WriteFile(path, bytes);
  // The time is set last, since writing the file would change it again.
  SetModificationTime(path, when);
}

RunSettings SettingsFor(std::vector<std::string> dirs, std::uint16_t max_age,
                        bool quiet = false) {
  RunSettings settings;
  settings.SearchDirs = std::move(dirs);
  settings.MaxAge = max_age;
  settings.QuietMode = quiet;
  return settings;
}

std::vector<std::string> Entries(const FileTable& table) {
  std::vector<std::string> entries;
  // Table entries are numbered from 1, so the loop includes count() itself.
  for (int i = 1; i <= table.count(); ++i) {
    entries.emplace_back(table.Entry(i));
  }
  return entries;
}

// The line has 75 + 1 + 6 = 82 characters. Cut to 80 it ends in "Q1AB", and that shortened word is
// what the text, the references and the console are expected to show.
const std::string kLongLine = std::string(75, 'x') + " Q1ABCD";

// Two bulletin directories with fixed dates; MaxAge 65535 accepts them all.
void WriteFixtureTree() {
  // Last line not blank; a title keyword; Q1AB twice in paragraph 2.
  WriteBulletin("ARRLDXB/ARLD001.TXT",
                "ARRL DX BULLETIN Q9ZZ\r\n"
                "Q1AB worked Q2CD/P\r\n"
                "\r\n"
                "QSL via DXCC and Q1AB\r\n"
                "Q1AB again\r\n",
                LocalTime(1991, 11, 2));
  // Starts with two blank lines.
  WriteBulletin("ARRLDXB/ARLD002.TXT", "\r\n\r\nQ3EF\r\n",
                LocalTime(2000, 1, 5));
  // One line only, its keyword in the unsearched first line.
  WriteBulletin("ARRLDXB/ARLD003.TXT", "Q4GH title only\r\n",
                LocalTime(1995, 1, 1));
  // An empty file still takes a file number and paragraphs, which is why OPDX1.TXT is file 5 and
  // starts at paragraph 11.
  WriteBulletin("ARRLDXB/ARLD004.TXT", "", LocalTime(1995, 1, 2));
  // Neither a hidden file nor a subdirectory is collected.
  WriteBulletin("ARRLDXB/.NOTES", "T\r\nQ1XX\r\n", LocalTime(1995, 1, 3));
  WriteBulletin("ARRLDXB/SUB/ARLD005.TXT", "T\r\nQ1YY\r\n",
                LocalTime(1995, 1, 3));
  // Line feeds alone; a 25-character keyword; a line cut to 80.
  WriteBulletin("OPDX/OPDX1.TXT",
                "OPDX title\n"
                "Q5IJ de Q6KL\n"
                "\n"
                "Q7MN Q1ABCDEFGHIJKLMNOPQRabcde\n" +
                    kLongLine + "\n",
                LocalTime(2024, 3, 15));
  // Carriage returns alone, and a Ctrl-Z in the middle of a line.
  WriteBulletin("OPDX/OPDX2.TXT", "T\rQ8OP\x1AQ9QR\rQ1ST\r",
                LocalTime(1999, 12, 31));
}

// A blank line ends a paragraph, and paragraph numbers run on across files. The two leading blank
// lines of ARLD002.TXT are therefore paragraphs 3 and 4, and Q3EF with the blank line added after
// it is paragraph 5. A file of one line comes out as that line and two blank ones, an empty file
// as three blank lines. In OPDX2.TXT the text stops at the Ctrl-Z, so Q9QR and Q1ST appear
// nowhere.
const std::string kExpectedText =
    // ARLD001.TXT: paragraphs 1 and 2
    "ARRL DX BULLETIN Q9ZZ\r\n"
    "Q1AB worked Q2CD/P\r\n"
    "\r\n"
    "QSL via DXCC and Q1AB\r\n"
    "Q1AB again\r\n"
    "\r\n"
    // ARLD002.TXT: paragraphs 3, 4 and 5
    "\r\n"
    "\r\n"
    "Q3EF\r\n"
    "\r\n"
    // ARLD003.TXT: paragraphs 6 and 7
    "Q4GH title only\r\n"
    "\r\n"
    "\r\n"
    // ARLD004.TXT: paragraphs 8, 9 and 10
    "\r\n"
    "\r\n"
    "\r\n"
    // OPDX1.TXT: paragraphs 11 and 12
    "OPDX title\r\n"
    "Q5IJ de Q6KL\r\n"
    "\r\n"
    "Q7MN Q1ABCDEFGHIJKLMNOPQRabcde\r\n" +
    std::string(75, 'x') + " Q1AB\r\n" +
    "\r\n"
    // OPDX2.TXT: paragraph 13
    "T\r\n"
    "Q8OP\r\n"
    "\r\n";

// Date codes: 2 Nov 1991 "{+\"", 5 Jan 2000 " !%", 15 Mar 2024 "8#/",
// 31 Dec 1999 "\x83,?".
const std::string kExpectedKeywords =
    "Q1AB {+\" 1 1\r\n"
    "Q2CD {+\" 1 1\r\n"
    "QSL {+\" 1 2\r\n"
    "DXCC {+\" 1 2\r\n"
    "Q1AB {+\" 1 2\r\n"
    "Q1AB {+\" 1 2\r\n"
    "Q3EF  !% 2 5\r\n"
    "Q5IJ 8#/ 5 11\r\n"
    "Q6KL 8#/ 5 11\r\n"
    "Q7MN 8#/ 5 12\r\n"
    "Q1ABCDEFGHIJKLMNOPQRabcde 8#/ 5 12\r\n"
    "Q1AB 8#/ 5 12\r\n"
    "Q8OP \x83,? 6 13\r\n";

// A file without keywords still gets its line, and a keyword repeated within a paragraph is shown
// again. An empty line closes each search directory, also one that is missing.
const std::string kExpectedConsole =
    "Copying files not older than 65535 days\n"
    "ARRLDXB\\ARLD001.TXT: Q1AB Q2CD QSL DXCC Q1AB Q1AB \n"
    "ARRLDXB\\ARLD002.TXT: Q3EF \n"
    "ARRLDXB\\ARLD003.TXT: \n"
    "ARRLDXB\\ARLD004.TXT: \n"
    "\n"
    "\n"  // NOWHERE\ does not exist
    "OPDX\\OPDX1.TXT: Q5IJ Q6KL Q7MN Q1ABCDEFGHIJKLMNOPQRabcde Q1AB \n"
    "OPDX\\OPDX2.TXT: Q8OP \n"
    "\n";

TEST(CollectFiles, WritesTextReferencesAndConsole) {
  // Quiet mode may silence the console but must not change the files, the table or the memory
  // balance.
  for (const bool quiet : {false, true}) {
    ScopedTempDir dir;
    WriteFixtureTree();
    const RunSettings settings =
        SettingsFor({"ARRLDXB\\", "NOWHERE\\", "OPDX\\"}, 65535, quiet);
    FileTable table;
    WorkMemory memory(kBuiltInWorkMemory);
    ConsoleCapture console;
    CollectFiles(settings, table, memory);

    EXPECT_EQ(ReadFile("KORVADA.TXT"), kExpectedText) << "quiet " << quiet;
    EXPECT_EQ(ReadFile("KEYWORDS.TXT"), kExpectedKeywords) << "quiet " << quiet;
    EXPECT_EQ(console.text(), quiet ? "" : kExpectedConsole)
        << "quiet " << quiet;
    const std::vector<std::string> entries = {
        "ARRLDXB\\ARLD001.TXT", "ARRLDXB\\ARLD002.TXT", "ARRLDXB\\ARLD003.TXT",
        "ARRLDXB\\ARLD004.TXT", "OPDX\\OPDX1.TXT",      "OPDX\\OPDX2.TXT"};
    EXPECT_EQ(Entries(table), entries) << "quiet " << quiet;
    // What was charged for the lines has been given back by the time the call returns.
    EXPECT_EQ(memory.used(), 0) << "quiet " << quiet;
  }
}

TEST(CollectFiles, WrapsKeywordsAtColumn75) {
  ScopedTempDir dir;
  std::string line;
  for (int i = 0; i < 12; ++i) line += "Q1AB ";
  line += "Q1ABC Q2AB";
  WriteFile("W/F.TXT", "T\r\n" + line + "\r\n");
  ConsoleCapture console;
  FileTable table;
  WorkMemory memory(kBuiltInWorkMemory);
  CollectFiles(SettingsFor({"W\\"}, 30), table, memory);

  // "W\F.TXT: " and twelve "Q1AB " leave the cursor in column 70; Q1ABC
  // ends in column 75 and stays, Q2AB would pass it and goes to a new line.
  std::string expected = "Copying files not older than 30 days\nW\\F.TXT: ";
  for (int i = 0; i < 12; ++i) expected += "Q1AB ";
  // The space after Q1ABC is written before the line is broken. Of the last two line ends, one
  // closes the file's line and the other the directory.
  expected += "Q1ABC \nQ2AB \n\n";
  EXPECT_EQ(console.text(), expected);
}

TEST(CollectFiles, AcceptsFilesNotOlderThanMaxAge) {
  ScopedTempDir dir;
  // Ten days ahead wraps to an age of about 65526, so a MaxAge of 60000 still rejects this file
  // and 65535 takes it.
  WriteBulletin("AGE/FUTURE.TXT", "T\r\n", DaysAgo(-10));
  WriteBulletin("AGE/OLD.TXT", "T\r\n", DaysAgo(60));
  WriteBulletin("AGE/TODAY.TXT", "T\r\n", DaysAgo(0));
  // With 30-day months a file one day old can have age 0, as on 1 February; one two days old comes
  // out at 1 or more, so a MaxAge of 0 reliably rejects it.
  WriteBulletin("AGE/TWO.TXT", "T\r\n", DaysAgo(2));
  const struct {
    std::uint16_t max_age;
    std::vector<std::string> accepted;
  } cases[] = {
      {0, {"AGE\\TODAY.TXT"}},
      {30, {"AGE\\TODAY.TXT", "AGE\\TWO.TXT"}},
      {60000, {"AGE\\OLD.TXT", "AGE\\TODAY.TXT", "AGE\\TWO.TXT"}},
      {65535,
       {"AGE\\FUTURE.TXT", "AGE\\OLD.TXT", "AGE\\TODAY.TXT", "AGE\\TWO.TXT"}},
  };
  for (const auto& c : cases) {
    ConsoleCapture console;
    FileTable table;
    WorkMemory memory(kBuiltInWorkMemory);
    CollectFiles(SettingsFor({"AGE\\"}, c.max_age), table, memory);
    EXPECT_EQ(Entries(table), c.accepted) << "MaxAge " << c.max_age;
  }
}

TEST(CollectFiles, OpensLongPathsWholeAndCutsTheTableEntry) {
  ScopedTempDir dir;
  const std::string long_dir =
      "BULLETINS_OF_THE_NORTHERN_DX_FOUNDATION_"
      "COLLECTED_OVER_MANY_YEARS";
  const std::string file = "WEEKLY_BULLETIN_NUMBER_45.TXT";
  WriteBulletin(long_dir + "/" + file, "T\r\nQ1AB\r\n", LocalTime(1991, 11, 2));
  const std::string path = long_dir + "\\" + file;
  // The path has 65 + 1 + 29 = 95 characters; the test means nothing if a shorter name brings it
  // down to 80.
  ASSERT_GT(path.size(), 80u);

  ConsoleCapture console;
  FileTable table;
  WorkMemory memory(kBuiltInWorkMemory);
  CollectFiles(SettingsFor({long_dir + "\\"}, 65535), table, memory);

  // The table keeps the first 20 characters, here "BULLETINS_OF_THE_NOR". The file is still
  // opened, and shown on the console, under its full path.
  EXPECT_EQ(Entries(table), std::vector<std::string>{path.substr(0, 20)});
  EXPECT_EQ(console.text(),
            "Copying files not older than 65535 days\n" + path + ": Q1AB \n\n");
  EXPECT_EQ(ReadFile("KORVADA.TXT"), "T\r\nQ1AB\r\n\r\n");
  EXPECT_EQ(ReadFile("KEYWORDS.TXT"), "Q1AB {+\" 1 1\r\n");
}

TEST(CollectFiles, ReleasesTheLinesOfEachFile) {
  ScopedTempDir dir;
  // Room for three line records: each file needs all three, so the two
  // fit only one after the other; a file of four lines does not fit.
  const std::string three_lines = "T\r\nQ1AB\r\nQ2CD\r\n";
  WriteFile("MEM/A.TXT", three_lines);
  WriteFile("MEM/B.TXT", three_lines);
  const RunSettings settings = SettingsFor({"MEM\\"}, 30, true);
  // The budget is exactly three line records, so a single record not returned after A.TXT would
  // make B.TXT fail.
  WorkMemory memory(3 * kLineRecordBytes);
  {
    FileTable table;
    CollectFiles(settings, table, memory);
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(memory.used(), 0);
  }

  WriteFile("MEM/C.TXT", "T\r\nQ1AB\r\nQ2CD\r\nQ3EF\r\n");
  FileTable table;
  try {
    // This run collects A.TXT and B.TXT again before C.TXT fails. KORVADA.TXT then holds those two
    // once, so the run started the file afresh, and it holds nothing of C.TXT.
    CollectFiles(settings, table, memory);
    ADD_FAILURE() << "a file of four lines fitted in three line records";
  } catch (const dos::RunTimeError& error) {
    EXPECT_EQ(error.code(), 203);
  }
  // What was written before the error stays.
  EXPECT_EQ(ReadFile("KORVADA.TXT"),
            "T\r\nQ1AB\r\nQ2CD\r\n\r\nT\r\nQ1AB\r\nQ2CD\r\n\r\n");
}

TEST(CollectFiles, AFilePastItsChargesKeepsWhatCameBeforeTheFailedLine) {
  // Small files are read ahead on other threads, one past 1 MiB when its
  // turn comes: both stop at the first line that cannot be charged.
  for (const size_t padding : {size_t{0}, size_t{1100000}}) {
    ScopedTempDir dir;
    // The title, the keyword line and the padding line, empty or long, use up the three records,
    // so Q3EF is on the first line that cannot be charged.
    WriteFile("MEM/C.TXT", "T\r\nQ1AB Q2CD\r\n" + std::string(padding, 'x') +
                               "\r\nQ3EF\r\nQ4GH\r\n");
    WorkMemory memory(3 * kLineRecordBytes);
    FileTable table;
    ConsoleCapture console;
    try {
      CollectFiles(SettingsFor({"MEM\\"}, 30), table, memory);
      ADD_FAILURE() << "four lines fitted in three line records";
    } catch (const dos::RunTimeError& error) {
      EXPECT_EQ(error.code(), 203) << padding;
    }
    const std::string keywords = ReadFile("KEYWORDS.TXT");
    // The file was written just now, so its date code changes from day to day; the checks look
    // only at the text around it.
    EXPECT_EQ(keywords.substr(0, 5), "Q1AB ") << padding;
    EXPECT_NE(keywords.find("\r\nQ2CD "), std::string::npos) << padding;
    EXPECT_EQ(keywords.find("Q3EF"), std::string::npos) << padding;
    // The error strikes in the middle of the file's console line, so no line end follows the last
    // keyword.
    EXPECT_EQ(console.text(),
              "Copying files not older than 30 days\nMEM\\C.TXT: Q1AB Q2CD ")
        << padding;
  }
}

TEST(CollectFiles, PassesOverTheRunsOwnFilesInASearchDirectory) {
  // The work files, the output, a link to the output and a second name of
  // a work file are all in the search directory; only A.TXT is a bulletin.
  ScopedTempDir dir;
  const std::string bulletin = "Title\r\nQ1AB and some text\r\n";
  WriteFile("A.TXT", bulletin);
  WriteFile("OUT.FUL", "INDEX\r\n");
  WriteFile("KEYWORDS.SRT", "Q9ZZ 8#+ 1 1\r\n");  // left by a failed run
  ASSERT_EQ(symlink("OUT.FUL", "LINK.FUL"), 0);
  // A hard link is an equal second name with nothing in it that points to the first, so comparing
  // names cannot reveal it as a work file.
  ASSERT_EQ(link("KEYWORDS.SRT", "SORTED.TXT"), 0);
  RunSettings settings = SettingsFor({".\\"}, 30, true);
  // Spelled in lower case although the file is OUT.FUL: the output must be recognised case-blind.
  settings.OutputName = "out.ful";
  FileTable table;
  WorkMemory memory(kBuiltInWorkMemory);
  CollectFiles(settings, table, memory);
  ASSERT_EQ(table.count(), 1);
  EXPECT_EQ(table.Entry(1), ".\\A.TXT");
  EXPECT_EQ(ReadFile("KORVADA.TXT"), bulletin + "\r\n");
  EXPECT_EQ(ReadFile("KEYWORDS.TXT"),
            "Q1AB " + DateCode(dos::TodaysDate()) + " 1 1\r\n");
}

void WriteManyFiles(int count) {
  for (int i = 1; i <= count; ++i) {
    char name[32];
    // Three digits with leading zeros make name order equal to number order, so F256 is entry 256
    // and F257 comes last.
    std::snprintf(name, sizeof name, "MANY/F%03d.TXT", i);
    WriteFile(name, "T\r\n");
  }
}

TEST(CollectFiles, Accepts256FilesAndStopsAtThe257th) {
  ScopedTempDir dir;
  WriteManyFiles(256);
  // This is the 257th file in the directory, but at 100 days it is too old for a MaxAge of 60. The
  // first run must succeed, because rejected files do not count towards the limit.
  WriteBulletin("MANY/OLD.TXT", "T\r\n", DaysAgo(100));  // not accepted
  ConsoleCapture console;
  const RunSettings settings = SettingsFor({"MANY\\"}, 60);
  WorkMemory memory(kBuiltInWorkMemory);
  {
    FileTable table;
    CollectFiles(settings, table, memory);
    EXPECT_EQ(table.count(), 256);
    EXPECT_EQ(table.Entry(256), "MANY\\F256.TXT");
  }
  // With today's date the same file is accepted and becomes the one too many.
  SetModificationTime("MANY/OLD.TXT", DaysAgo(0));
  FileTable table;
  EXPECT_THROW(CollectFiles(settings, table, memory), TooManyFilesStop);
}

TEST(CollectFiles, TooManyFilesEndsTheRun) {
  const std::string stop =
      "Sorry, too many files. Try age < 60\n"
      "Erasing temporary files\n"
      "Program halted.\n";
  for (const bool quiet : {false, true}) {
    ScopedTempDir dir;
    WriteManyFiles(257);
    ConsoleCapture console;
    dos::ArgumentList arguments = {"-d60", "MANY", "OUT.FUL"};
    // The option goes in front, before the directory and the output name.
    if (quiet) arguments.insert(arguments.begin(), "-q");
    EXPECT_EQ(RunProgram(arguments, kBuiltInWorkMemory), 1) << quiet;

    if (quiet) {
      EXPECT_EQ(console.text(),
                "Sorry, too many files. Try age < 60\nProgram halted.\n");
    } else {
      const std::string tail = "MANY\\F256.TXT: \n" + stop;
      // Without this check a shorter console text would make the unsigned subtraction below wrap
      // around.
      ASSERT_GE(console.text().size(), tail.size());
      EXPECT_EQ(console.text().substr(console.text().size() - tail.size()),
                tail);
    }
    // The stop comes before the name of the file that does not fit is shown.
    EXPECT_EQ(console.text().find("F257"), std::string::npos) << quiet;
    // The work files and the output must be gone in both modes, although a quiet run does not
    // announce the erasing.
    for (const char* name :
         {"KORVADA.TXT", "KEYWORDS.TXT", "KEYWORDS.SRT", "OUT.FUL"}) {
      EXPECT_FALSE(PathExists(name)) << name << " quiet " << quiet;
    }
  }
}

}  // namespace
}  // namespace korvada
