/*
 * Runs the whole program over a small set of bulletins and checks the exit status, the console
 * text, the finished database and the names left on disk. Most runs go through RunProgram or
 * RunMain inside the test process, with the memory capacity passed as a number so that a shortage
 * can be staged; one goes through RunBinary. The names are relative, so a ScopedTempDir comes
 * before MakeBulletins in each test. ConsoleCapture must exist before the run whose text it is to
 * hold.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dos/arguments.h"
#include "run/run_driver.h"
#include "test_support.h"
#include "whole_run_fixture.h"

namespace korvada {
namespace {

using testing::ConsoleCapture;
using testing::DirectoryEntries;
using testing::ExpectedDatabase;
using testing::kAfterNormalRun;
using testing::MakeBulletins;
using testing::PathExists;
using testing::ReadFile;
using testing::RunBinary;
using testing::ScopedTempDir;
using testing::WriteFile;

// Gives the text from the marker to the end. A missing marker yields a readable "(no ...)" string,
// so the comparison fails with a clear message instead of substr throwing on npos.
std::string After(const std::string& text, const std::string& marker) {
  const size_t at = text.find(marker);
  return at == std::string::npos ? "(no " + marker + ")" : text.substr(at);
}

TEST(WholeRun, FastSlowAndFallbackWriteTheSameDatabase) {
  // Paragraphs 1 to 6 cost 448, 272, 272, 184, 272 and 360 bytes after the
  // 8-byte head. At 5000 bytes the ten sort keys (320 bytes) fit, but the
  // load stops with 4000 free after paragraph 3.
  const std::string fast_figures =
      "Memory left: 1048568 Bytes   \rMemory left: 1048120 Bytes   \r"
      "Memory left: 1047848 Bytes   \rMemory left: 1047576 Bytes   \r"
      "Memory left: 1047392 Bytes   \rMemory left: 1047120 Bytes   \r\n";
  // Shared by the three cases: once the sorting is done, both processing modes must print the same
  // progress and closing lines.
  const std::string records =
      "INDEX ...\n9A1A .\nPJ2ABCDEFGHIJK .\nQ1AB ....\nQ2CD ..\nQSL .\n"
      "Erasing temporary files\n"
      "Now run TORBELL.EXE to generate an index file\n"
      "Program terminated normally.\n";
  const std::string heading =
      "Generating output file KORVADA.FUL\nReading text into memory...\n";
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::int64_t capacity;
    std::string console;
  };
  // The first and last cases have equal arguments and differ only in capacity. 1 << 20 is 1048576,
  // and the 8-byte head leaves the 1048568 of the first figure. In the fallback case no line end
  // comes before "Switching", because the load breaks off after the 4272 figure, while a complete
  // load ends its figures with "\r\n".
  const Case cases[] = {
      {"fast",
       {"-d65535", "ARRLDXB", "OPDX", "KORVADA.FUL"},
       1 << 20,
       heading + fast_figures + records},
      {"-s",
       {"-d65535", "-s", "ARRLDXB", "OPDX", "KORVADA.FUL"},
       1 << 20,
       heading + fast_figures + "Switching to slow processing mode\n" +
           records},
      {"fallback",
       {"-d65535", "ARRLDXB", "OPDX", "KORVADA.FUL"},
       5000,
       heading +
           "Memory left: 4992 Bytes   \rMemory left: 4544 Bytes   \r"
           "Memory left: 4272 Bytes   \rSwitching to slow processing mode\n" +
           records},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    MakeBulletins();
    ConsoleCapture console;
    EXPECT_EQ(RunProgram(c.arguments, c.capacity), 0) << c.what;
    EXPECT_EQ(ReadFile("KORVADA.FUL"), ExpectedDatabase()) << c.what;
    // Compared from the output heading onward, so whatever was printed before it is not checked
    // here.
    EXPECT_EQ(After(console.text(), "Generating output file"), c.console)
        << c.what;
    EXPECT_EQ(DirectoryEntries(), kAfterNormalRun) << c.what;
  }
}

TEST(WholeRun, BinaryWritesTheDatabaseAndEndsNormally) {
  ScopedTempDir dir;
  MakeBulletins();
  std::string output;
  EXPECT_EQ(RunBinary("-d65535 ARRLDXB OPDX KORVADA.FUL", &output), 0);
  EXPECT_EQ(ReadFile("KORVADA.FUL"), ExpectedDatabase());
  const std::string closing =
      "\nErasing temporary files\n"
      "Now run TORBELL.EXE to generate an index file\n"
      "Program terminated normally.\n";
  // Must stop the test when the output is too short: the subtraction below is unsigned and would
  // wrap, and substr would then throw.
  ASSERT_GE(output.size(), closing.size());
  EXPECT_EQ(output.substr(output.size() - closing.size()), closing);
  EXPECT_EQ(DirectoryEntries(), kAfterNormalRun);
}

// The old file has a lower-case name and the argument an upper-case one. The new text must land
// under the existing name, and the exact set of entries shows that no second KORVADA.FUL appeared
// beside it.
TEST(WholeRun, ReplacesTheOldDatabaseUnderItsOwnHostName) {
  ScopedTempDir dir;
  MakeBulletins();
  WriteFile("korvada.ful", "old database\r\n");
  ConsoleCapture console;
  EXPECT_EQ(
      RunProgram({"-q", "-o", "-d65535", "ARRLDXB", "OPDX", "KORVADA.FUL"},
                 1 << 20),
      0);
  EXPECT_EQ(console.text(), "");
  EXPECT_EQ(ReadFile("korvada.ful"), ExpectedDatabase());
  EXPECT_EQ(DirectoryEntries(),
            (std::set<std::string>{"ARRLDXB", "opdx", "korvada.ful"}));
}

TEST(WholeRun, TooManyFilesStopKeepsTheOldDatabase) {
  // At 4200 bytes the fourth sort key leaves 4072 free.
  ScopedTempDir dir;
  MakeBulletins();
  WriteFile("KORVADA.FUL", "old database\r\n");
  ConsoleCapture console;
  // The ten keys of 320 bytes make 32 each: the third leaves 4200 - 96 = 4104 and the fourth 4200
  // - 128 = 4072, where the run halts with status 1.
  EXPECT_EQ(
      RunProgram({"-d65535", "-o", "ARRLDXB", "OPDX", "KORVADA.FUL"}, 4200), 1);
  EXPECT_EQ(After(console.text(), "Sorry"),
            "Sorry, too many files. Try age < 65535\n"
            "Erasing temporary files\n"
            "Program halted.\n");
  EXPECT_EQ(ReadFile("KORVADA.FUL"), "old database\r\n");
  EXPECT_EQ(DirectoryEntries(), kAfterNormalRun);
}

TEST(WholeRun, UncreatableOutputFailsBeforeTheWorkFiles) {
  struct Case {
    std::string output_name;
    int status;
    std::string error_line;
  };
  // A missing directory gives 3, and a name already taken by a directory gives 5. RunMain hands
  // the same number back as the exit status.
  const Case cases[] = {
      {"NOSUCH\\KORVADA.FUL", 3, "Error 3: Path not found\n"},
      {"OUTDIR", 5, "Error 5: File access denied\n"},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    MakeBulletins();
    testing::MakeDirectory("OUTDIR");
    ConsoleCapture console;
    EXPECT_EQ(RunMain({"-d65535", "ARRLDXB", "OPDX", c.output_name}, 1 << 20),
              c.status)
        << c.output_name;
    // The error line and the "While creating" line must follow each other directly; what comes
    // after the name is not compared.
    EXPECT_NE(console.text().find(c.error_line + "While creating " +
                                  c.output_name + " "),
              std::string::npos)
        << c.output_name << "\n"
        << console.text();
    EXPECT_EQ(console.text().find("Copying files"), std::string::npos)
        << c.output_name;
    EXPECT_EQ(DirectoryEntries(),
              (std::set<std::string>{"ARRLDXB", "opdx", "OUTDIR"}))
        << c.output_name;
    EXPECT_TRUE(DirectoryEntries("OUTDIR").empty()) << c.output_name;
    EXPECT_FALSE(PathExists("NOSUCH")) << c.output_name;
  }
}

}  // namespace
}  // namespace korvada
