#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "dos/dos_error.h"
#include "error_capture.h"
#include "fault_support.h"
#include "host/fault_seam.h"
#include "host/process_signals.h"
#include "run/run_driver.h"
#include "test_support.h"
#include "whole_run_fixture.h"

namespace korvada {
namespace {

using host::HostCall;
using host::KindBit;
using testing::ConsoleCapture;
using testing::DirectoryEntries;
using testing::DisarmAtEnd;
using testing::ErrorCapture;
using testing::ExpectedDatabase;
using testing::kAfterNormalRun;
using testing::MakeBulletins;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::UsableCpusFor;
using testing::WriteFile;

const std::string kOldDatabase = "old database\r\n";
constexpr std::int64_t kMemory = 1 << 20;

struct Mode {
  const char* name;  // as a test's name
  dos::ArgumentList arguments;
  bool quiet;
};
// Quiet runs write behind on threads of their own, alive at the rename.
const Mode kModes[] = {
    {"Fast", {"-d65535", "-o", "ARRLDXB", "OPDX", "KORVADA.FUL"}, false},
    {"Slow", {"-d65535", "-o", "-s", "ARRLDXB", "OPDX", "KORVADA.FUL"}, false},
    {"QuietFast",
     {"-q", "-d65535", "-o", "ARRLDXB", "OPDX", "KORVADA.FUL"},
     true},
    {"QuietSlow",
     {"-q", "-d65535", "-o", "-s", "ARRLDXB", "OPDX", "KORVADA.FUL"},
     true},
};

// The tables run each mode at each of kCpuCounts, whatever the machine
// has; each pair is a test of its own, so that ctest runs them side by
// side.
class WholeRunFaultTable
    : public ::testing::TestWithParam<std::tuple<int, size_t>> {
 protected:
  const Mode& mode() const { return kModes[std::get<1>(GetParam())]; }

 private:
  const UsableCpusFor cpus_{std::get<0>(GetParam())};
};

INSTANTIATE_TEST_SUITE_P(
    , WholeRunFaultTable,
    ::testing::Combine(::testing::ValuesIn(testing::kCpuCounts),
                       ::testing::Range(size_t{0}, std::size(kModes))),
    [](const ::testing::TestParamInfo<WholeRunFaultTable::ParamType>& info) {
      return std::string(kModes[std::get<1>(info.param)].name) + "On" +
             std::to_string(std::get<0>(info.param)) + "Cpus";
    });

// What a failure of each kind of call must do: the errno it fails with, the
// exit statuses it may end the run with (0: the run may pass over it) and
// the operations the report may name.
struct KindOutcome {
  const char* name;
  int error_number;
  std::set<int> statuses;
  std::set<std::string> operations;
};
const std::map<HostCall, KindOutcome> kOutcomes = {
    // Before the rename an open is a file's (4); after it, the directory's
    // for the sync (101).
    {HostCall::kOpen,
     {"open", EMFILE, {4, 101}, {"opening", "creating", "writing"}}},
    {HostCall::kRead, {"read", EIO, {100}, {"reading"}}},
    {HostCall::kWrite, {"write", ENOSPC, {101}, {"writing"}}},
    // A reader's close, or the directory's after its sync, loses nothing.
    {HostCall::kClose, {"close", EIO, {0, 101}, {"writing"}}},
    {HostCall::kRename, {"rename", EIO, {101}, {"writing"}}},
    {HostCall::kUnlink, {"unlink", EACCES, {5}, {"deleting"}}},
    {HostCall::kSync, {"sync", EIO, {101}, {"writing"}}},
    // The up-to-date test, the look for work files to erase and the look for
    // stale unfinished files may pass over a search; the collection and a
    // name's case-blind match may not.
    {HostCall::kReadDirectory,
     {"read directory",
      EIO,
      {0, 100},
      {"searching", "opening", "creating", "deleting"}}},
    {HostCall::kSearch,
     {"search",
      EMFILE,
      {0, 4},
      {"searching", "opening", "creating", "deleting"}}},
    // A failed look at a file: a name's exact match, a stale unfinished
    // file, a look before an open or at a file closed may pass over it; a
    // search directory fails its search (100), a file to be created its
    // create (101 for EIO), the lock's look at what it opened and a text
    // file's at what it opened refuse it (5), and a work file's size not
    // confirmed is a read error (100).
    {HostCall::kStat,
     {"stat",
      EIO,
      {0, 5, 100, 101},
      {"searching", "creating", "opening", "reading"}}},
    // Only where the output is a link: see the test of linked outputs.
    {HostCall::kLinkRead, {"read link", EIO, {101}, {"creating"}}},
    // A file system without locks: the work place cannot be taken.
    {HostCall::kLock, {"lock", ENOLCK, {5}, {"creating"}}},
};

void MakeTree() {
  MakeBulletins();
  WriteFile("KORVADA.FUL", kOldDatabase);
}

bool HasHiddenEntry() {
  for (const std::string& name : DirectoryEntries()) {
    if (name[0] == '.') return true;
  }
  return false;
}

// The kinds of every host call of a clean run, in order, and the 1-based
// position of its one rename.
struct CleanRun {
  std::vector<HostCall> calls;
  size_t rename = 0;
};

CleanRun CountCalls(const Mode& mode) {
  ScopedTempDir dir;
  const DisarmAtEnd disarm;
  MakeTree();
  ConsoleCapture console;
  host::ArmFault(0, 0, host::kEveryCountedCall);
  EXPECT_EQ(RunMain(mode.arguments, kMemory), 0) << console.text();
  EXPECT_EQ(ReadFile("KORVADA.FUL"), ExpectedDatabase());
  CleanRun run{host::CallLog(), 0};
  EXPECT_EQ(std::count(run.calls.begin(), run.calls.end(), HostCall::kRename),
            1);
  run.rename = static_cast<size_t>(
      std::find(run.calls.begin(), run.calls.end(), HostCall::kRename) -
      run.calls.begin() + 1);
  return run;
}

// The five report lines at the very end of the console text.
const std::regex kReport(
    "\nThe program ended in an error\\.\n"
    "Reported by the KORVADA run-time error handler\\.\n"
    "Error ([0-9]+): ([^\n]*)\n"
    "While ([a-z]+) ([^\n]+) \\(at [0-9A-F]{4}:[0-9A-F]{4}\\)\n$");

TEST_P(WholeRunFaultTable, EveryFailedCallEndsTheRunSoundly) {
  const CleanRun clean = CountCalls(mode());
  ASSERT_GT(clean.rename, 0u);
  std::map<HostCall, std::uint64_t> seen;
  for (size_t n = 1; n <= clean.calls.size(); ++n) {
    const HostCall kind = clean.calls[n - 1];
    const std::uint64_t nth = ++seen[kind];
    const KindOutcome& outcome = kOutcomes.at(kind);
    SCOPED_TRACE("call " + std::to_string(n) + ", " + outcome.name + " #" +
                 std::to_string(nth));
    ScopedTempDir dir;
    const DisarmAtEnd disarm;
    MakeTree();
    ConsoleCapture console;
    host::ArmFault(nth, outcome.error_number, KindBit(kind));
    const int status = RunMain(mode().arguments, kMemory);
    ASSERT_TRUE(host::FaultDelivered());
    EXPECT_TRUE(outcome.statuses.contains(status)) << status;
    EXPECT_FALSE(HasHiddenEntry());
    const std::string database = ReadFile("KORVADA.FUL");
    if (status == 0) {
      if (mode().quiet) {
        EXPECT_EQ(console.text(), "");
      } else {
        EXPECT_TRUE(console.text().ends_with("Program terminated normally.\n"))
            << console.text();
      }
      EXPECT_EQ(database, ExpectedDatabase());
      EXPECT_EQ(DirectoryEntries(), kAfterNormalRun);
      continue;
    }
    std::smatch report;
    ASSERT_TRUE(std::regex_search(console.text(), report, kReport))
        << console.text();
    EXPECT_EQ(report.str(1), std::to_string(status));
    EXPECT_EQ(report.str(2),
              dos::ErrorText(static_cast<dos::DosError>(status)));
    EXPECT_TRUE(outcome.operations.contains(report.str(3))) << report.str(3);
    EXPECT_EQ(console.text().find("Program terminated normally."),
              std::string::npos);
    // Only a completed rename puts the new database in place.
    EXPECT_EQ(database, n > clean.rename ? ExpectedDatabase() : kOldDatabase);
  }
}

TEST_P(WholeRunFaultTable,
       ASignalAtAnyCallLeavesOneWholeDatabaseAndNoHiddenFile) {
  const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  const Mode& mode = this->mode();
  const CleanRun clean = CountCalls(mode);
  for (size_t n = 1; n <= clean.calls.size(); ++n) {
    for (const host::SignalMoment moment :
         {host::SignalMoment::kBeforeCall, host::SignalMoment::kAfterCall}) {
      const int signal_number = kSignals[n % 4];
      SCOPED_TRACE(
          std::string(mode.name) + ": signal " + std::to_string(signal_number) +
          (moment == host::SignalMoment::kBeforeCall ? " before" : " after") +
          " call " + std::to_string(n));
      ScopedTempDir dir;
      MakeTree();
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        host::PrepareProcessSignals();
        ConsoleCapture console;
        host::ArmSignal(n, signal_number, host::kEveryCountedCall, moment);
        _exit(RunMain(mode.arguments, kMemory));
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), signal_number);
      EXPECT_FALSE(HasHiddenEntry());
      // The rename waits out a signal that comes while it is prepared.
      EXPECT_EQ(ReadFile("KORVADA.FUL"),
                n >= clean.rename ? ExpectedDatabase() : kOldDatabase);
    }
  }
}

TEST_P(WholeRunFaultTable, AThreadThatCannotStartChangesNothing) {
  const Mode& mode = this->mode();
  const DisarmAtEnd disarm;
  // The clean run: its console, and how many threads it starts.
  std::string clean_console;
  std::uint64_t starts = 0;
  {
    ScopedTempDir dir;
    MakeTree();
    ConsoleCapture console;
    host::ArmFault(0, 0, KindBit(HostCall::kStartThread));
    ASSERT_EQ(RunMain(mode.arguments, kMemory), 0);
    starts = host::CallsCounted();
    clean_console = console.text();
    ASSERT_EQ(ReadFile("KORVADA.FUL"), ExpectedDatabase());
  }
  ASSERT_GT(starts, 0u);
  // Each start failing in turn, then all of them.
  for (std::uint64_t n = 1; n <= starts + 1; ++n) {
    SCOPED_TRACE(n > starts ? "every start fails"
                            : "start " + std::to_string(n) + " fails");
    ScopedTempDir dir;
    MakeTree();
    ConsoleCapture console;
    if (n > starts) {
      host::FailAlways(EAGAIN, KindBit(HostCall::kStartThread));
    } else {
      host::ArmFault(n, EAGAIN, KindBit(HostCall::kStartThread));
    }
    EXPECT_EQ(RunMain(mode.arguments, kMemory), 0);
    EXPECT_TRUE(host::FaultDelivered() || n > starts);
    host::DisarmFault();
    EXPECT_EQ(console.text(), clean_console);
    EXPECT_EQ(ReadFile("KORVADA.FUL"), ExpectedDatabase());
    EXPECT_EQ(DirectoryEntries(), kAfterNormalRun);
  }
}

// A linked output: each read of its link failing in turn ends the run
// before anything is written, and the file behind the link keeps the old
// database.
TEST_P(WholeRunFaultTable, EveryFailedLinkReadOfALinkedOutputKeepsItsFile) {
  const KindOutcome& outcome = kOutcomes.at(HostCall::kLinkRead);
  dos::ArgumentList arguments = mode().arguments;
  arguments.back() = "LINKED.FUL";
  const auto make_tree = [] {
    MakeBulletins();
    WriteFile("real.ful", kOldDatabase);
    ASSERT_EQ(symlink("real.ful", "LINKED.FUL"), 0);
  };
  std::uint64_t reads = 0;
  {
    ScopedTempDir dir;
    const DisarmAtEnd disarm;
    make_tree();
    ConsoleCapture console;
    host::ArmFault(0, 0, KindBit(HostCall::kLinkRead));
    ASSERT_EQ(RunMain(arguments, kMemory), 0) << console.text();
    reads = host::CallsCounted();
    EXPECT_EQ(ReadFile("real.ful"), ExpectedDatabase());
  }
  ASSERT_GT(reads, 0u);
  for (std::uint64_t n = 1; n <= reads; ++n) {
    SCOPED_TRACE("link read " + std::to_string(n));
    ScopedTempDir dir;
    const DisarmAtEnd disarm;
    make_tree();
    ConsoleCapture console;
    host::ArmFault(n, outcome.error_number, KindBit(HostCall::kLinkRead));
    const int status = RunMain(arguments, kMemory);
    ASSERT_TRUE(host::FaultDelivered());
    EXPECT_TRUE(outcome.statuses.contains(status)) << status;
    std::smatch report;
    ASSERT_TRUE(std::regex_search(console.text(), report, kReport))
        << console.text();
    EXPECT_TRUE(outcome.operations.contains(report.str(3))) << report.str(3);
    EXPECT_EQ(ReadFile("real.ful"), kOldDatabase);
    EXPECT_FALSE(HasHiddenEntry());
  }
}

// A file that cannot be mapped is read instead: the same console and
// database.
TEST_P(WholeRunFaultTable, AFileThatCannotBeMappedIsReadInstead) {
  std::string clean_console;
  std::uint64_t maps = 0;
  {
    ScopedTempDir dir;
    const DisarmAtEnd disarm;
    MakeTree();
    ConsoleCapture console;
    host::ArmFault(0, 0, KindBit(HostCall::kMap));
    ASSERT_EQ(RunMain(mode().arguments, kMemory), 0);
    maps = host::CallsCounted();
    clean_console = console.text();
  }
  ASSERT_GT(maps, 0u);
  ScopedTempDir dir;
  const DisarmAtEnd disarm;
  MakeTree();
  ConsoleCapture console;
  host::FailAlways(ENOMEM, KindBit(HostCall::kMap));
  ASSERT_EQ(RunMain(mode().arguments, kMemory), 0) << console.text();
  EXPECT_EQ(console.text(), clean_console);
  EXPECT_EQ(ReadFile("KORVADA.FUL"), ExpectedDatabase());
  EXPECT_EQ(DirectoryEntries(), kAfterNormalRun);
}

// The cron case: a quiet run over work files of many buffers, written
// behind, meets a full disk at each of its writes in turn, on whichever
// thread makes it. Where the write was behind, the run ends a buffer or
// two later, but just as soundly.
class QuietRunWriteFaults : public ::testing::TestWithParam<int> {
 private:
  const UsableCpusFor cpus_{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(, QuietRunWriteFaults,
                         ::testing::ValuesIn(testing::kCpuCounts),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "On" + std::to_string(info.param) + "Cpus";
                         });

TEST_P(QuietRunWriteFaults, EveryFailedWriteEndsTheRunWith101) {
  const std::regex report_of_write(
      "^\nThe program ended in an error\\.\n"
      "Reported by the KORVADA run-time error handler\\.\n"
      "Error 101: Disk write error\n"
      "While writing (KORVADA\\.TXT|KEYWORDS\\.TXT|KEYWORDS\\.SRT|"
      "KORVADA\\.FUL) \\(at [0-9A-F]{4}:[0-9A-F]{4}\\)\n$");
  for (const Mode& mode : kModes) {
    if (!mode.quiet) continue;
    SCOPED_TRACE(mode.name);
    const DisarmAtEnd disarm;
    std::uint64_t writes = 0;
    {
      ScopedTempDir dir;
      testing::MakeManyParagraphs();
      ConsoleCapture console;
      host::ArmFaultOnAnyThread(0, 0, KindBit(HostCall::kWrite));
      ASSERT_EQ(RunMain(mode.arguments, kMemory * 16), 0) << console.text();
      writes = host::CallsCountedOnAnyThread();
    }
    // Each work file and the database take several buffers.
    ASSERT_GT(writes, 8u) << writes;
    for (std::uint64_t n = 1; n <= writes; ++n) {
      SCOPED_TRACE("write " + std::to_string(n));
      ScopedTempDir dir;
      testing::MakeManyParagraphs();
      WriteFile("KORVADA.FUL", kOldDatabase);
      ConsoleCapture console;
      ErrorCapture error;
      host::ArmFaultOnAnyThread(n, ENOSPC, KindBit(HostCall::kWrite));
      EXPECT_EQ(RunMain(mode.arguments, kMemory * 16), 101);
      EXPECT_TRUE(error.Text().starts_with(
          "korvada: error 101 (Disk write error) while writing "))
          << error.Text();
      EXPECT_TRUE(host::FaultDelivered());
      EXPECT_TRUE(std::regex_search(console.text(), report_of_write))
          << console.text();
      EXPECT_EQ(ReadFile("KORVADA.FUL"), kOldDatabase);
      EXPECT_FALSE(HasHiddenEntry());
    }
  }
}

TEST(WholeRunFaults, TheNextRunRemovesWhatAKilledRunLeft) {
  ScopedTempDir dir;
  MakeTree();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ConsoleCapture console;
    // Killed with the new database complete but not yet renamed.
    host::ArmSignal(1, SIGKILL, KindBit(HostCall::kRename),
                    host::SignalMoment::kBeforeCall);
    _exit(RunMain(kModes[0].arguments, kMemory));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(WTERMSIG(status), SIGKILL);
  std::vector<std::string> left;
  for (const std::string& name : DirectoryEntries()) {
    if (name.starts_with(".KORVADA.FUL." + std::to_string(child) + ".")) {
      left.push_back(name);
    }
  }
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(ReadFile(left[0]), ExpectedDatabase());
  EXPECT_EQ(ReadFile("KORVADA.FUL"), kOldDatabase);

  ConsoleCapture console;
  EXPECT_EQ(RunMain(kModes[0].arguments, kMemory), 0);
  EXPECT_EQ(ReadFile("KORVADA.FUL"), ExpectedDatabase());
  EXPECT_EQ(DirectoryEntries(), kAfterNormalRun);
}

}  // namespace
}  // namespace korvada
