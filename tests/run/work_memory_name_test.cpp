#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/dos_error.h"
#include "error_capture.h"
#include "run/run_driver.h"
#include "sort/sort_keywords.h"
#include "test_support.h"
#include "work/work_memory.h"

namespace korvada {
namespace {

using testing::ConsoleCapture;
using testing::DirectoryEntries;
using testing::DosLines;
using testing::ErrorCapture;
using testing::MakeDirectory;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

const std::string kOldDatabase = "old database\r\n";

// The lines of a bulletin: a title and `lines` more, one keyword in the
// first of them.
std::string Bulletin(int lines) {
  std::vector<std::string> text = {"Title", "Q1AB is on."};
  while (static_cast<int>(text.size()) < lines + 1) text.push_back("news");
  return DosLines(text);
}

TEST(WorkMemoryRunsOut, TheReportNamesTheFileBeingRead) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int lines;  // of the one bulletin, MEM\A.TXT
    std::int64_t memory;
    std::string name;
  };
  const Case cases[] = {
      // Two line records for three lines: the collection stops at the
      // third.
      {"collection",
       {"-q", "-o", "-d65535", "MEM", "OUT.FUL"},
       2,
       2 * kLineRecordBytes,
       "MEM\\A.TXT"},
      // Sixty lines fit one by one, not in the whole text's load, which
      // charges its head record, the paragraph's lines and the blank one.
      {"load",
       {"-q", "-o", "-d65535", "-vW\\", "MEM", "OUT.FUL"},
       59,
       60 * kLineRecordBytes + 20,
       "W\\KORVADA.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    WriteFile("MEM/A.TXT", Bulletin(c.lines));
    MakeDirectory("W");
    WriteFile("OUT.FUL", kOldDatabase);
    ConsoleCapture console;
    ErrorCapture error;
    EXPECT_EQ(RunMain(c.args, c.memory), 203) << console.text();
    EXPECT_EQ(error.Text(),
              "korvada: error 203 (Heap overflow error) while allocating " +
                  c.name + "\n");
    EXPECT_NE(console.text().find("\nError 203: Heap overflow error\nWhile "
                                  "allocating " +
                                  c.name + " (at "),
              std::string::npos)
        << console.text();
    EXPECT_EQ(ReadFile("OUT.FUL"), kOldDatabase);
    for (const std::string& name : DirectoryEntries()) {
      EXPECT_NE(name[0], '.') << name;
    }
  }
}

TEST(WorkMemoryRunsOut, TheSortNamesKeywordsTxtWithItsPrefix) {
  ScopedTempDir dir;
  WriteFile("W/KEYWORDS.TXT", "Q1AB 8#* 1 2\r\n");
  RunSettings settings = testing::QuietSettings();
  settings.TempPrefix = "W\\";
  WorkMemory memory(kKeyNodeBytes - 8);  // no room for the one key
  try {
    SortKeywords(settings, memory);
    ADD_FAILURE() << "a key fitted in less than its node";
  } catch (const dos::RunTimeError& error) {
    EXPECT_EQ(error.code(), 203);
    EXPECT_EQ(error.operation(), dos::Operation::kAllocating);
    EXPECT_EQ(error.name(), "W\\KEYWORDS.TXT");
  }
  // Outside a stage that reads a file, the work memory itself is named.
  try {
    memory.Allocate(kKeyNodeBytes);
    ADD_FAILURE() << "a node fitted in less than its size";
  } catch (const dos::RunTimeError& error) {
    EXPECT_EQ(error.name(), "work memory");
  }
}

}  // namespace
}  // namespace korvada
