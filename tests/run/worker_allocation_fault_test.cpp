/*
 * Runs the program in-process while one host allocation at a chosen place is made to fail, and
 * repeats this for each allocation counted there. For each case a clean run comes first and gives
 * the count, and every later run rebuilds the same tree in a new directory and fails the next
 * allocation in turn. Each failing run must end with 203, print the full report and leave the old
 * database as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "error_capture.h"
#include "fault_support.h"
#include "host/fault_seam.h"
#include "host/host_calls.h"
#include "run/run_driver.h"
#include "test_support.h"
#include "whole_run_fixture.h"

namespace korvada {
namespace {

using host::Allocation;
using testing::ConsoleCapture;
using testing::DirectoryEntries;
using testing::DisarmAtEnd;
using testing::ErrorCapture;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::UsableCpusFor;
using testing::WriteFile;

const std::string kOldDatabase = "old database\r\n";

// The five report lines of a heap overflow at the very end of the console.
const std::regex kReport(
    "\nThe program ended in an error\\.\n"
    "Reported by the KORVADA run-time error handler\\.\n"
    "Error 203: Heap overflow error\n"
    "While allocating host memory \\(at [0-9A-F]{4}:[0-9A-F]{4}\\)\n$");

TEST(WorkerAllocationFaults, AnAllocationThatFailsOnAWorkerEndsTheRunWith203) {
  struct Case {
    const char* what;
    Allocation where;
    // Called again for every run, since each run starts in its own empty directory.
    std::function<void()> make_tree;
    std::vector<std::string> args;
    int cpus;  // enough for the thread to be started
    std::int64_t memory;
  };
  // Shared by every case but the last, which leaves out -q.
  const std::vector<std::string> quiet = {"-q",      "-o",   "-d65535",
                                          "ARRLDXB", "OPDX", "KORVADA.FUL"};
  const Case cases[] = {
      {"harvest read ahead", Allocation::kHarvest, testing::MakeBulletins,
       quiet, 2, 1 << 20},
      {"sort jobs", Allocation::kSortJob, testing::MakeManyReferences, quiet, 4,
       8 << 20},
      {"sorted pieces", Allocation::kSortedPiece, testing::MakeManyReferences,
       quiet, 4, 8 << 20},
      // On eight CPUs the work files are written behind too; each file
      // fills buffers.
      {"writer buffers behind", Allocation::kWriteBehind,
       testing::MakeManyReferences, quiet, 8, 8 << 20},
      {"slow mode's paragraphs read ahead", Allocation::kParagraphBatch,
       [] { testing::MakeLargeText(); }, quiet, 2, 64 << 10},
      {"INDEX record",
       Allocation::kIndexRecord,
       testing::MakeBulletins,
       {"-o", "-d65535", "ARRLDXB", "OPDX", "KORVADA.FUL"},
       1,
       1 << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Lives as long as the case, so it also covers a case that an ASSERT leaves early.
    const DisarmAtEnd disarm;
    const UsableCpusFor cpus(c.cpus);
    // The clean run: how often a worker allocates there.
    std::uint64_t allocations = 0;
    std::string clean_database;
    {
      ScopedTempDir dir;
      c.make_tree();
      WriteFile("KORVADA.FUL", kOldDatabase);
      ConsoleCapture console;
      // The loop below counts failures from 1, so 0 matches no allocation: the run must succeed
      // and only the count is wanted.
      host::ArmAllocationFailure(c.where, 0);
      ASSERT_EQ(RunMain(c.args, c.memory), 0) << console.text();
      allocations = host::AllocationsCounted();
      clean_database = ReadFile("KORVADA.FUL");
    }
    // The thread was started and allocated: what follows tests it.
    ASSERT_GT(allocations, 0u);
    // Unless a clean run replaces the database, finding the old bytes after a failing run would
    // prove nothing.
    ASSERT_NE(clean_database, kOldDatabase);
    for (std::uint64_t n = 1; n <= allocations; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n));
      ScopedTempDir dir;
      c.make_tree();
      WriteFile("KORVADA.FUL", kOldDatabase);
      ConsoleCapture console;
      ErrorCapture error;
      // A failed worker could leave another thread waiting for it forever; the guard's alarm turns
      // such a hang into a failure.
      const testing::HangGuard no_hang;
      host::ArmAllocationFailure(c.where, n);
      EXPECT_EQ(RunMain(c.args, c.memory), 203);
      // Ties the 203 to the armed allocation rather than to the work memory running out, which
      // gives the same code.
      EXPECT_TRUE(host::AllocationFailed());
      host::DisarmFault();
      EXPECT_TRUE(std::regex_search(console.text(), kReport)) << console.text();
      EXPECT_EQ(error.Text(),
                "korvada: error 203 (Heap overflow error) while allocating "
                "host memory\n");
      EXPECT_EQ(ReadFile("KORVADA.FUL"), kOldDatabase);
      // Names that begin with a dot would be temporary files the failed run left behind.
      for (const std::string& name : DirectoryEntries()) {
        EXPECT_NE(name[0], '.') << name;
      }
    }
  }
}

}  // namespace
}  // namespace korvada
