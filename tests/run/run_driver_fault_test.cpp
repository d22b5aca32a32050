#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "host/fault_seam.h"
#include "run/run_driver.h"
#include "test_support.h"
#include "work/work_memory.h"

namespace korvada {
namespace {

using host::HostCall;
using host::KindBit;
using testing::ConsoleCapture;
using testing::DaysAgo;
using testing::DirectoryEntries;
using testing::Join;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::SetModificationTime;
using testing::WriteFile;

const std::string kOldDatabase = "old database\r\n";

// Two search directories and an output `days_old` days old. The
// directories are named as they are searched, so no case-blind lookup
// reads a directory before the searches that the cases count.
void MakeTree(int days_old) {
  WriteFile("SRC/a.txt", "A bulletin\r\nQ1ABC is on\r\n");
  WriteFile("MORE/b.txt", "B bulletin\r\nQ2XYZ is on\r\n");
  SetModificationTime("SRC/a.txt", DaysAgo(1));
  SetModificationTime("MORE/b.txt", DaysAgo(1));
  WriteFile("out.ful", kOldDatabase);
  SetModificationTime("out.ful", DaysAgo(days_old));
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Line 4 and the start of line 5 of the report.
std::string ReportOf(const std::string& what) {
  return "Error 5: File access denied\nWhile " + what + " (at ";
}

TEST(RunMainFault, SearchDirectoryThatCannotBeReadEndsTheRun) {
  struct Case {
    std::vector<std::string> args;
    int days_old;
    // 1 is the look for a search directory that exists (SRC), 2 the
    // search for the output; the up-to-date test's own searches come after
    // three case-blind lookups of the work files, not there yet. The early
    // output check, the work files' creates and the collection's look for
    // KEYWORDS.SRT read the current directory six times before the
    // collection searches.
    std::uint64_t failing_search;
    std::set<std::string> entries;
  };
  const std::set<std::string> tree = {"MORE", "SRC", "out.ful"};
  std::set<std::string> with_work_text = tree;
  with_work_text.insert({"KEYWORDS.TXT", "KORVADA.TXT"});
  const Case cases[] = {
      // The up-to-date test meets it, before any work file exists.
      {{"-q", "src", "more", "out.ful"}, 0, 7, tree},
      // The collection meets it after the up-to-date test saw it whole.
      {{"-q", "-o", "src", "more", "out.ful"}, 0, 15, with_work_text},
      {{"-q", "src", "more", "out.ful"}, 2, 14, with_work_text},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    MakeTree(c.days_old);
    ConsoleCapture console;
    host::ArmFault(c.failing_search, EACCES, KindBit(HostCall::kSearch));
    const int status = RunMain(c.args, kBuiltInWorkMemory);
    EXPECT_TRUE(host::FaultDelivered()) << Join(c.args);
    host::DisarmFault();
    EXPECT_EQ(status, 5) << Join(c.args);
    EXPECT_NE(console.text().find(ReportOf("searching MORE\\*.*")),
              std::string::npos)
        << Join(c.args) << "\n"
        << console.text();
    EXPECT_EQ(ReadFile("out.ful"), kOldDatabase) << Join(c.args);
    EXPECT_EQ(DirectoryEntries(), c.entries) << Join(c.args);
  }
}

TEST(RunMainFault, OutputDirectoryThatCannotBeWrittenIsRefusedFirst) {
  ScopedTempDir dir;
  MakeTree(2);
  ConsoleCapture console;
  host::FailAlways(EACCES, KindBit(HostCall::kAccess));
  EXPECT_EQ(RunMain({"-q", "src", "more", "out.ful"}, kBuiltInWorkMemory), 5);
  EXPECT_NE(console.text().find(ReportOf("creating out.ful")),
            std::string::npos)
      << console.text();
  EXPECT_EQ(DirectoryEntries(),
            (std::set<std::string>{"MORE", "SRC", "out.ful"}));
  EXPECT_EQ(ReadFile("out.ful"), kOldDatabase);

  // A current database there is never refused: nothing is to be written.
  SetModificationTime("out.ful", DaysAgo(0));
  console.Clear();
  EXPECT_EQ(RunMain({"src", "more", "out.ful"}, kBuiltInWorkMemory), 0);
  host::DisarmFault();
  EXPECT_TRUE(EndsWith(console.text(),
                       "Existing File out.ful younger than all other "
                       "specified files\nProgram terminated normally.\n"))
      << console.text();
}

}  // namespace
}  // namespace korvada
