#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dos/arguments.h"
#include "fault_support.h"
#include "host/fault_seam.h"
#include "host/host_calls.h"
#include "run/run_driver.h"
#include "test_support.h"
#include "whole_run_fixture.h"

namespace korvada {
namespace {

using host::Allocation;
using host::CallSite;
using host::HostCall;
using host::KindBit;
using testing::ConsoleCapture;
using testing::DirectoryEntries;
using testing::DisarmAtEnd;
using testing::ExpectedDatabase;
using testing::FileOf;
using testing::kAfterNormalRun;
using testing::kCpuCounts;
using testing::MakeBulletins;
using testing::PathExists;
using testing::ReadFile;
using testing::RunBinary;
using testing::ScopedTempDir;
using testing::UsableCpusFor;
using testing::WriteFile;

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
  for (const int cpus : kCpuCounts) {
    const UsableCpusFor set_cpus(cpus);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " on " + std::to_string(cpus) +
                   " CPUs");
      ScopedTempDir dir;
      MakeBulletins();
      ConsoleCapture console;
      EXPECT_EQ(RunProgram(c.arguments, c.capacity), 0);
      EXPECT_EQ(ReadFile("KORVADA.FUL"), ExpectedDatabase());
      EXPECT_EQ(After(console.text(), "Generating output file"), c.console);
      EXPECT_EQ(DirectoryEntries(), kAfterNormalRun);
    }
  }
}

// What a run showed of its threads, made on a fresh tree; it must pass.
struct ThreadedRun {
  int status = -1;
  std::string database;
  // The files written on other threads than the calling one, the
  // database (under its hidden name) as "database".
  std::set<std::string> written_behind;
  // Allocating(where) on the workers.
  std::uint64_t allocations = 0;
};

ThreadedRun RunOnCpus(int cpus, void (*make_tree)(),
                      const dos::ArgumentList& arguments, std::int64_t memory,
                      Allocation where) {
  const UsableCpusFor set_cpus(cpus);
  const DisarmAtEnd disarm;
  ScopedTempDir dir;
  make_tree();
  const std::thread::id caller = std::this_thread::get_id();
  std::mutex mutex;
  ThreadedRun run;
  host::SetCallHook(KindBit(HostCall::kWrite), [&](const CallSite& call) {
    if (std::this_thread::get_id() == caller) return;
    std::string file = FileOf(call);
    if (file.starts_with(".KORVADA.FUL.")) file = "database";
    const std::lock_guard<std::mutex> lock(mutex);
    run.written_behind.insert(file);
  });
  host::ArmAllocationFailure(where, 0);
  ConsoleCapture console;
  run.status = RunProgram(arguments, memory);
  run.allocations = host::AllocationsCounted();
  EXPECT_EQ(run.status, 0) << console.text();
  if (PathExists("KORVADA.FUL")) run.database = ReadFile("KORVADA.FUL");
  return run;
}

const dos::ArgumentList kLoud = {"-d65535", "ARRLDXB", "OPDX", "KORVADA.FUL"};
const dos::ArgumentList kQuiet = {"-q", "-d65535", "ARRLDXB", "OPDX",
                                  "KORVADA.FUL"};
const dos::ArgumentList kQuietSlow = {"-q",      "-s",   "-d65535",
                                      "ARRLDXB", "OPDX", "KORVADA.FUL"};

TEST(WholeRun, EachCpuCountStartsItsOwnThreadsAndWritesTheSameDatabase) {
  // A loud run writes everything on the calling thread, and sorts there
  // on one CPU: the database every other run must write.
  const ThreadedRun plain = RunOnCpus(1, testing::MakeManyReferences, kLoud,
                                      8 << 20, Allocation::kSortJob);
  ASSERT_EQ(plain.status, 0);
  EXPECT_EQ(plain.written_behind, std::set<std::string>{});
  EXPECT_EQ(plain.allocations, 0u);
  // Quiet runs write the sorted keys and the database behind on any
  // number of CPUs; the collection's files only where CPUs are left
  // beside its readers (eight). The sort splits its work from two CPUs
  // on, and makes its lines in pieces apart from three on.
  struct Case {
    int cpus;
    std::set<std::string> written_behind;
    bool sort_jobs;
    bool sorted_pieces;
  };
  const std::set<std::string> outputs = {"KEYWORDS.SRT", "database"};
  const Case cases[] = {
      {1, outputs, false, false},
      {2, outputs, true, false},
      {8,
       {"KORVADA.TXT", "KEYWORDS.TXT", "KEYWORDS.SRT", "database"},
       true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cpus) + " CPUs");
    const ThreadedRun jobs = RunOnCpus(c.cpus, testing::MakeManyReferences,
                                       kQuiet, 8 << 20, Allocation::kSortJob);
    EXPECT_EQ(jobs.status, 0);
    EXPECT_TRUE(jobs.database == plain.database);  // too long to print
    EXPECT_EQ(jobs.written_behind, c.written_behind);
    EXPECT_EQ(jobs.allocations > 0, c.sort_jobs) << jobs.allocations;
    const ThreadedRun pieces =
        RunOnCpus(c.cpus, testing::MakeManyReferences, kQuiet, 8 << 20,
                  Allocation::kSortedPiece);
    EXPECT_EQ(pieces.status, 0);
    EXPECT_TRUE(pieces.database == plain.database);
    EXPECT_EQ(pieces.allocations > 0, c.sorted_pieces) << pieces.allocations;
  }
}

// Fifteen lines to a paragraph: more than 1 MiB of them may wait to be
// read ahead, so the look-ahead meets the prefetch's limit.
void MakeLargeParagraphs() { testing::MakeLargeText(15); }

TEST(WholeRun, SlowModeReadsParagraphsAheadOnWorkersOnAnyCpus) {
  // Loaded whole, as a run with room for the text writes it.
  const ThreadedRun loaded = RunOnCpus(1, MakeLargeParagraphs, kLoud, 16 << 20,
                                       Allocation::kParagraphBatch);
  ASSERT_EQ(loaded.status, 0);
  EXPECT_EQ(loaded.allocations, 0u);
  // In 512 KiB the load of 1.5 MB falls back to slow mode, with -s or
  // without; the text, larger than its load, is read paragraph by
  // paragraph ahead.
  for (const int cpus : kCpuCounts) {
    for (const dos::ArgumentList& arguments : {kLoud, kQuiet, kQuietSlow}) {
      SCOPED_TRACE(std::to_string(cpus) + " CPUs, " +
                   std::to_string(arguments.size()) + " arguments");
      const ThreadedRun slow =
          RunOnCpus(cpus, MakeLargeParagraphs, arguments, 512 << 10,
                    Allocation::kParagraphBatch);
      EXPECT_EQ(slow.status, 0);
      EXPECT_TRUE(slow.database == loaded.database);  // too long to print
      EXPECT_GT(slow.allocations, 0u);
    }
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
  ASSERT_GE(output.size(), closing.size());
  EXPECT_EQ(output.substr(output.size() - closing.size()), closing);
  EXPECT_EQ(DirectoryEntries(), kAfterNormalRun);
}

TEST(WholeRun, ReplacesTheOldDatabaseUnderItsOwnHostName) {
  for (const int cpus : kCpuCounts) {
    SCOPED_TRACE(std::to_string(cpus) + " CPUs");
    const UsableCpusFor set_cpus(cpus);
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
}

TEST(WholeRun, TooManyFilesStopKeepsTheOldDatabase) {
  // At 4200 bytes the fourth sort key leaves 4072 free.
  for (const int cpus : kCpuCounts) {
    SCOPED_TRACE(std::to_string(cpus) + " CPUs");
    const UsableCpusFor set_cpus(cpus);
    ScopedTempDir dir;
    MakeBulletins();
    WriteFile("KORVADA.FUL", "old database\r\n");
    ConsoleCapture console;
    EXPECT_EQ(
        RunProgram({"-d65535", "-o", "ARRLDXB", "OPDX", "KORVADA.FUL"}, 4200),
        1);
    EXPECT_EQ(After(console.text(), "Sorry"),
              "Sorry, too many files. Try age < 65535\n"
              "Erasing temporary files\n"
              "Program halted.\n");
    EXPECT_EQ(ReadFile("KORVADA.FUL"), "old database\r\n");
    EXPECT_EQ(DirectoryEntries(), kAfterNormalRun);
  }
}

TEST(WholeRun, UncreatableOutputFailsBeforeTheWorkFiles) {
  struct Case {
    std::string output_name;
    int status;
    std::string error_line;
  };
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
