/*
 * Checks the fault seam through the DOS reader and writer: a test arms a fault or a signal for the
 * n-th call of chosen kinds, does ordinary file work, then asks what was delivered and counted.
 * The armed state is shared by the whole process, so each test disarms it before it ends.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "dos/dos_error.h"
#include "dos/text_reader.h"
#include "dos/text_writer.h"
#include "host/fault_seam.h"
#include "test_support.h"

namespace korvada::host {
namespace {

using dos::DosTextReader;
using dos::DosTextWriter;
using dos::RunTimeError;

using korvada::testing::ScopedTempDir;
using korvada::testing::WriteFile;

// Returns 0 when the open succeeds; the reader is gone by then, so each call opens the file
// afresh.
int ErrorOfOpening(const char* name) {
  try {
    DosTextReader reader(name);
  } catch (const RunTimeError& error) {
    return error.code();
  }
  return 0;
}

TEST(FaultSeam, FailsOnlyTheChosenCallOfTheArmedKinds) {
  ScopedTempDir dir;
  WriteFile("A.TXT", "x\r\n");
  // Armed for open number 2: the first passes, the second fails with EMFILE and surfaces as code
  // 4, the third passes again and is still counted, which makes 3.
  ArmFault(2, EMFILE, KindBit(HostCall::kOpen));
  EXPECT_EQ(ErrorOfOpening("A.TXT"), 0);
  EXPECT_EQ(ErrorOfOpening("A.TXT"), 4);
  EXPECT_EQ(ErrorOfOpening("A.TXT"), 0);
  EXPECT_TRUE(host::FaultDelivered());
  EXPECT_EQ(host::CallsCounted(), 3u);

  ArmFault(1, EACCES, KindBit(HostCall::kRead));
  EXPECT_EQ(ErrorOfOpening("A.TXT"), 0);  // opening reads nothing yet
  host::DisarmFault();
  EXPECT_FALSE(host::FaultDelivered());
}

// Written inside a signal handler, hence the type; -1 means that the handler has not run.
volatile sig_atomic_t file_existed_at_signal = -1;

void NoteWhetherTheFileExists(int) {
  file_existed_at_signal = access("OUT.TXT", F_OK) == 0 ? 1 : 0;
}

TEST(FaultSeam, LogsTheKindsAndRaisesTheSignalAroundTheChosenCall) {
  ScopedTempDir dir;
  struct sigaction note {};
  note.sa_handler = NoteWhetherTheFileExists;
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGUSR1, &note, &previous), 0);
  for (const SignalMoment moment :
       {SignalMoment::kBeforeCall, SignalMoment::kAfterCall}) {
    // Each pass must start without the file, since the handler tells the two moments apart by
    // whether the open has created it yet.
    unlink("OUT.TXT");
    file_existed_at_signal = -1;
    ArmSignal(1, SIGUSR1, KindBit(HostCall::kOpen) | KindBit(HostCall::kClose),
              moment);
    {
      DosTextWriter writer("OUT.TXT");
      writer.WriteLine("text");
      writer.Close();
    }
    EXPECT_TRUE(host::FaultDelivered());
    EXPECT_EQ(file_existed_at_signal,
              moment == SignalMoment::kAfterCall ? 1 : 0);
    // Only the armed kinds count: not the write, nor the directory read.
    EXPECT_EQ(host::CallLog(),
              (std::vector<HostCall>{HostCall::kOpen, HostCall::kClose}));
  }
  host::DisarmFault();
  sigaction(SIGUSR1, &previous, nullptr);
}

}  // namespace
}  // namespace korvada::host
