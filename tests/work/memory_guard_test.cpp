/*
 * Exercises the memory budget of a run: WorkMemory charges allocations against a fixed capacity,
 * CheckMemory prints the free figure and throws TooManyFilesStop when too little is left, and
 * TooManyFiles reports the stop, erases the work files and returns 1. Each expected figure is the
 * capacity minus the charges made before it, so the order of the Allocate and Release calls
 * matters. Console text is compared exactly, in loud and in quiet mode.
 */
#include "work/memory_guard.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/console.h"
#include "dos/dos_error.h"
#include "test_support.h"
#include "work/stops.h"
#include "work/work_memory.h"

namespace korvada {
namespace {

using testing::ConsoleCapture;
using testing::PathExists;
using testing::ScopedTempDir;
using testing::WriteFile;

TEST(WorkMemory, ChargesUntilFullThenFailsWith203) {
  WorkMemory memory(1000);
  EXPECT_EQ(memory.FreeBytes(), 1000);
  memory.Allocate(kLineRecordBytes);
  EXPECT_EQ(memory.FreeBytes(), 912);
  // This is exactly what the 88-byte line record left of 1000, so a request may take the last byte
  // and only the next one fails.
  memory.Allocate(912);
  EXPECT_EQ(memory.FreeBytes(), 0);
  try {
    memory.Allocate(kParagraphRecordBytes);
    ADD_FAILURE() << "allocation beyond the capacity succeeded";
  } catch (const dos::RunTimeError& error) {
    EXPECT_EQ(error.code(), 203);
    EXPECT_EQ(error.operation(), dos::Operation::kAllocating);
  }
  // A refused request charges nothing; the figure stays at 0 instead of going negative.
  EXPECT_EQ(memory.FreeBytes(), 0);

  WorkMemory empty(0);
  EXPECT_EQ(empty.FreeBytes(), 0);
  EXPECT_THROW(empty.Allocate(1), dos::RunTimeError);
  // One byte short of the 32-byte key node, so the node is refused whole.
  WorkMemory small(31);
  EXPECT_THROW(small.Allocate(kKeyNodeBytes), dos::RunTimeError);
  EXPECT_EQ(small.FreeBytes(), 31);
}

TEST(WorkMemory, ReleaseGivesBackEverythingSinceTheMark) {
  WorkMemory memory(10000);
  memory.Allocate(100);
  const WorkMemory::Mark outer = memory.TakeMark();
  memory.Allocate(kLineRecordBytes);
  const WorkMemory::Mark inner = memory.TakeMark();
  memory.Allocate(kKeyNodeBytes);
  memory.Allocate(kKeyNodeBytes);
  // In use are 100 + 88 + 64 = 252 bytes; releasing the inner mark drops the two 32-byte nodes and
  // leaves 188.
  EXPECT_EQ(memory.FreeBytes(), 10000 - 100 - 88 - 64);
  memory.Release(inner);
  EXPECT_EQ(memory.FreeBytes(), 10000 - 100 - 88);
  memory.Allocate(8);
  memory.Release(outer);
  EXPECT_EQ(memory.FreeBytes(), 9900);
  // A mark newer than the present state gives nothing back.
  memory.Release(inner);
  // The inner mark was taken with 188 bytes in use and only 100 are in use now, so going back to
  // it must not raise the usage again.
  EXPECT_EQ(memory.FreeBytes(), 9900);
}

TEST(WorkMemory, HugeCapacityStillShowsPositiveFreeSpace) {
  const WorkMemory memory(std::int64_t{5} << 30);
  EXPECT_GT(FreeMemory(memory), 0);
}

TEST(WorkMemory, RecordChargesAreRoundedToEightBytes) {
  // Text of 80 + length byte + link; two links; key of 20 + length + links.
  EXPECT_EQ(kLineRecordBytes, RoundUpToHeapUnit(80 + 1 + 4));
  EXPECT_EQ(kParagraphRecordBytes, RoundUpToHeapUnit(4 + 4));
  EXPECT_EQ(kKeyNodeBytes, RoundUpToHeapUnit(20 + 1 + 4 + 4));
  EXPECT_EQ(kLineRecordBytes, 88);
  EXPECT_EQ(kKeyNodeBytes, 32);
  // A node takes the key length plus 9, rounded up to 8, but at least 32: length 0 would need just
  // 16 and still costs 32, 23 fits 32 exactly, and 24 needs 33 and so costs 40.
  const std::pair<int, int> key_nodes[] = {{0, 32},  {1, 32},   {20, 32},
                                           {23, 32}, {24, 40},  {31, 40},
                                           {32, 48}, {255, 264}};
  for (const auto& [key_length, bytes] : key_nodes) {
    EXPECT_EQ(KeyNodeBytes(key_length), bytes) << key_length;
  }
}

TEST(CheckMemory, ShowsTheFigureAndStopsBelowTheReserve) {
  WorkMemory memory(5000);
  // Leaves exactly 4096 bytes free, the lowest figure that passes; the single byte charged after
  // the loop makes it 4095 and brings the stop.
  memory.Allocate(5000 - 4096);
  for (const bool quiet : {false, true}) {
    RunSettings settings;
    settings.QuietMode = quiet;
    ConsoleCapture console;
    EXPECT_NO_THROW(CheckMemory(Progress(settings.QuietMode), memory)) << quiet;
    EXPECT_EQ(console.text(), quiet ? "" : "Memory left: 4096 Bytes   \r");
    EXPECT_EQ(CursorColumn(), 1);
  }
  memory.Allocate(1);
  for (const bool quiet : {false, true}) {
    RunSettings settings;
    settings.QuietMode = quiet;
    ConsoleCapture console;
    EXPECT_THROW(CheckMemory(Progress(settings.QuietMode), memory),
                 TooManyFilesStop)
        << quiet;
    // The figure is shown before the stop is thrown, so the user still sees it.
    EXPECT_EQ(console.text(), quiet ? "" : "Memory left: 4095 Bytes   \r");
  }
  WorkMemory empty(0);
  const RunSettings loud;
  ConsoleCapture console;
  EXPECT_THROW(CheckMemory(Progress(loud.QuietMode), empty), TooManyFilesStop);
  EXPECT_EQ(console.text(), "Memory left: 0 Bytes   \r");
}

TEST(TooManyFiles, ReportsErasesAndReturnsOne) {
  struct Case {
    std::uint16_t max_age;
    bool quiet;
    std::string console;
  };
  // Quiet mode drops only the erasing line; the advice and the halt message appear regardless. The
  // ages include both ends of the 16-bit range.
  const Case cases[] = {
      {60, false,
       "Sorry, too many files. Try age < 60\n"
       "Erasing temporary files\n"
       "Program halted.\n"},
      {60, true,
       "Sorry, too many files. Try age < 60\n"
       "Program halted.\n"},
      {0, true,
       "Sorry, too many files. Try age < 0\n"
       "Program halted.\n"},
      {65535, false,
       "Sorry, too many files. Try age < 65535\n"
       "Erasing temporary files\n"
       "Program halted.\n"},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    for (const char* name : {"KEYWORDS.TXT", "KEYWORDS.SRT", "KORVADA.TXT"}) {
      WriteFile(name, "x\r\n");
    }
    RunSettings settings;
    settings.MaxAge = c.max_age;
    settings.QuietMode = c.quiet;
    ConsoleCapture console;
    EXPECT_EQ(TooManyFiles(settings), 1) << c.max_age;
    EXPECT_EQ(console.text(), c.console) << c.max_age;
    EXPECT_FALSE(PathExists("KEYWORDS.TXT"));
    EXPECT_FALSE(PathExists("KEYWORDS.SRT"));
    EXPECT_FALSE(PathExists("KORVADA.TXT"));
  }
}

}  // namespace
}  // namespace korvada
