/*
 * Checks what a run leaves on disk when a signal or the file size limit stops it. The signal tests
 * fork a child that prepares its signals, writes and raises the signal on itself, while the parent
 * waits and then inspects the directory. The last test runs the built program under a shell limit
 * instead.
 */
#include "host/process_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "dos/text_writer.h"
#include "test_support.h"

namespace korvada::host {
namespace {

using dos::DosTextWriter;

using korvada::testing::DirectoryEntries;
using korvada::testing::ReadFile;
using korvada::testing::RunBinary;
using korvada::testing::ScopedTempDir;
using korvada::testing::WriteFile;

TEST(ProcessSignals, TerminationRemovesTheUnfinishedDatabase) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    ScopedTempDir dir;
    WriteFile("OUT.FUL", "old database\r\n");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // SIGQUIT dumps core by default, and a core file in this directory would break the exact
      // listing checked below.
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      PrepareProcessSignals();
      DosTextWriter writer("OUT.FUL", DosTextWriter::Mode::kReplace);
      writer.WriteLine("half a database");
      raise(signal_number);
      // Were it reached, the parent would see a normal exit and WIFSIGNALED would fail. _exit also
      // keeps the child from running the test's destructors.
      _exit(0);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << signal_number;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(DirectoryEntries(), std::set<std::string>{"OUT.FUL"});
    EXPECT_EQ(ReadFile("OUT.FUL"), "old database\r\n");
  }
}

TEST(ProcessSignals, AFinishedDatabaseIsNoLongerRemoved) {
  ScopedTempDir dir;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PrepareProcessSignals();
    DosTextWriter writer("OUT.FUL", DosTextWriter::Mode::kReplace);
    writer.WriteLine("whole database");
    // The same signal as before, but after Close: the new file must now survive it.
    writer.Close();
    raise(SIGTERM);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadFile("OUT.FUL"), "whole database\r\n");
}

TEST(ProcessSignals, FileSizeLimitIsAWriteError) {
  ScopedTempDir dir;
  std::string bulletin = "Title\r\n";
  // Each line is 56 bytes, so the bulletin comes to 7 + 200 * 56 = 11207 bytes, against a limit of
  // 8 * 512 = 4096.
  for (int i = 0; i < 200; ++i) {
    bulletin += "Q" + std::to_string(i % 10) +
                "AB is a line long enough to pass the file size limit\r\n";
  }
  WriteFile("D/A.TXT", bulletin);
  std::string output;
  // ulimit -f counts blocks of 512 bytes.
  EXPECT_EQ(RunBinary("-q -d65535 D OUT.FUL", &output, "ulimit -f 8"), 101);
  // Passing the limit raises SIGXFSZ, which by default kills the process; an exit code and a
  // message show that the write failed with an error instead.
  EXPECT_NE(output.find("Error 101: Disk write error\nWhile writing "),
            std::string::npos)
      << output;
}

}  // namespace
}  // namespace korvada::host
