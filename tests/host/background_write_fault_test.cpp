#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_error.h"
#include "dos/text_writer.h"
#include "fault_support.h"
#include "test_support.h"

namespace korvada::host {
namespace {

using dos::DosTextWriter;
using dos::RunTimeError;

using korvada::testing::ReadFile;
using korvada::testing::ScopedTempDir;
using korvada::testing::WriteFile;

TEST(WriteBehind, WritesTheSameBytes) {
  // The writer's own assembly on one CPU, threads that assemble for it on
  // more.
  for (const int cpus : korvada::testing::kCpuCounts) {
    SCOPED_TRACE(std::to_string(cpus) + " CPUs");
    const korvada::testing::UsableCpusFor set_cpus(cpus);
    // Kept lines go among the writer's own bytes on other threads, several
    // buffers at a time; some are longer than a buffer and are split. A
    // follower is handed the same bytes in the same order.
    std::vector<std::shared_ptr<const std::string>> kept;
    for (int i = 0; i < 2000; ++i) {
      std::string lines;
      for (int n = 0; n < i % 7 * (i % 100 == 0 ? 400 : 1); ++n) {
        lines += "kept " + std::to_string(i) + " " + std::to_string(n) + "\r\n";
      }
      kept.push_back(std::make_shared<const std::string>(lines));
    }
    for (const bool behind : {false, true}) {
      ScopedTempDir dir;
      std::string expected;
      std::string followed;
      {
        DosTextWriter writer(
            "OUT.FUL", DosTextWriter::Mode::kReplace,
            {.write_behind = behind,
             .follow = [&](std::string_view bytes) { followed += bytes; }});
        for (int i = 0; i < 50000; ++i) {
          const std::string line = "line " + std::to_string(i);
          writer.WriteLine(line);
          writer.WriteLines(line + "\r\n" + line + "\r\n");
          const std::shared_ptr<const std::string>& lines =
              kept[static_cast<size_t>(i) % kept.size()];
          writer.WriteKeptLines(*lines, lines);
          expected += line + "\r\n" + line + "\r\n" + line + "\r\n" + *lines;
        }
        writer.Close();
      }
      EXPECT_EQ(ReadFile("OUT.FUL"), expected) << behind;
      EXPECT_TRUE(followed == expected) << behind;  // too long to print
    }
  }
}

TEST(WriteBehind, ALoneBufferHandedOverIsWrittenAtCloseAndAtTheEnd) {
  // The writer's own assembly on one CPU, threads that assemble for it on
  // more.
  for (const int cpus : korvada::testing::kCpuCounts) {
    SCOPED_TRACE(std::to_string(cpus) + " CPUs");
    const korvada::testing::UsableCpusFor set_cpus(cpus);
    // One full buffer waits alone: the writing thread is woken for it only
    // when the writer waits for its writes, at Close or at its end.
    for (const bool close : {true, false}) {
      ScopedTempDir dir;
      std::string expected;
      {
        DosTextWriter writer("KORVADA.TXT", DosTextWriter::Mode::kTruncate,
                             {.write_behind = true, .follow = {}});
        for (int i = 0; expected.size() < 100 * 1024; ++i) {
          const std::string line = "line " + std::to_string(i);
          writer.WriteLine(line);
          expected += line + "\r\n";
        }
        if (close) writer.Close();
      }
      EXPECT_EQ(ReadFile("KORVADA.TXT"), expected) << close;
    }
  }
}

TEST(WriteBehind, AFailedWriteEndsTheRunAtALaterBufferOrClose) {
  // The writer's own assembly on one CPU, threads that assemble for it on
  // more.
  for (const int cpus : korvada::testing::kCpuCounts) {
    SCOPED_TRACE(std::to_string(cpus) + " CPUs");
    const korvada::testing::UsableCpusFor set_cpus(cpus);
    // Lines longer than any buffer: the first fills one and is handed over;
    // a later one, or Close, finds that it failed.
    for (const int writes : {1, 2, 12}) {
      ScopedTempDir dir;
      WriteFile("OUT.FUL", "old\r\n");
      int error = 0;
      {
        DosTextWriter writer("OUT.FUL", DosTextWriter::Mode::kReplace,
                             {.write_behind = true, .follow = {}});
        host::FailAlways(ENOSPC, KindBit(HostCall::kWrite));
        try {
          for (int i = 0; i < writes; ++i) {
            writer.WriteLine(std::string(1536 * 1024, 'n'));
          }
          writer.Close();
        } catch (const RunTimeError& failure) {
          error = failure.code();
        }
        host::DisarmFault();
      }
      EXPECT_EQ(error, 101) << writes;
      EXPECT_EQ(ReadFile("OUT.FUL"), "old\r\n") << writes;
    }
  }
}

}  // namespace
}  // namespace korvada::host
