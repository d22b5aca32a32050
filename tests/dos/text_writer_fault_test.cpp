/*
 * Runs a replacing DosTextWriter through the host's fault seam, to pin down the order of its host
 * calls and what is left on disk when one of them fails. Typically a test arms the seam, replaces
 * OUT.FUL in a temporary directory, then checks the DOS error, the content and the directory's
 * entries. Where it arms decides what is counted: before the writer is built, the constructor's
 * calls count too; after it, only later ones. An armed fault outlasts the call it was meant for,
 * so the tests hold a DisarmAtEnd.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "dos/dos_error.h"
#include "dos/text_writer.h"
#include "error_capture.h"
#include "fault_support.h"
#include "test_support.h"

namespace korvada::dos {
namespace {

using host::HostCall;
using host::KindBit;
using korvada::testing::DirectoryEntries;
using korvada::testing::DisarmAtEnd;
using korvada::testing::ErrorCapture;
using korvada::testing::ReadFile;
using korvada::testing::ScopedTempDir;
using korvada::testing::WriteFile;

const std::string kOld = "old\r\n";
const std::string kNew = "new\r\n";

// Replaces OUT.FUL in the current directory; the DOS error of the failure,
// or 0.
int ReplaceOutFul() {
  try {
    DosTextWriter writer("OUT.FUL", DosTextWriter::Mode::kReplace);
    writer.WriteLine("new");
    writer.Close();
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.operation(), Operation::kWriting);
    EXPECT_EQ(error.name(), "OUT.FUL");
    return error.code();
  }
  return 0;
}

TEST(DosTextWriter, ReplaceSyncsTheFileBeforeTheRenameAndTheDirectoryAfter) {
  ScopedTempDir dir;
  const DisarmAtEnd disarm;
  WriteFile("OUT.FUL", kOld);
  DosTextWriter writer("OUT.FUL", DosTextWriter::Mode::kReplace);
  writer.WriteLine("new");
  // Nth 0 and error 0 make nothing fail; the calls are only logged. Arming after WriteLine keeps
  // the constructor's calls out, and the leading kWrite shows that the line was still buffered
  // until Close.
  host::ArmFault(0, 0, host::kEveryCountedCall);
  writer.Close();
  EXPECT_EQ(host::CallLog(),
            (std::vector<HostCall>{HostCall::kWrite, HostCall::kSync,
                                   HostCall::kStat, HostCall::kClose,
                                   HostCall::kRename, HostCall::kOpen,
                                   HostCall::kSync, HostCall::kClose}));
  EXPECT_EQ(ReadFile("OUT.FUL"), kNew);

  // A work file is not synced.
  host::ArmFault(0, 0, KindBit(HostCall::kSync));
  DosTextWriter work("WORK.TXT");
  work.WriteLine("text");
  work.Close();
  EXPECT_EQ(host::CallsCounted(), 0u);
}

TEST(DosTextWriter, ReplaceFailingInCloseKeepsTheOldFileUntilTheRename) {
  // Each step of Close, in order, failing once. Up to the rename the old
  // file stays; after it the new one is in place, and a failed directory
  // sync still reports that its durability is not confirmed.
  struct Case {
    HostCall call;
    // Counted within the one kind from before the constructor, so open 1 creates the new file and
    // open 2 is the directory's.
    int nth;
    int error_number;
    int error;
    const std::string& left;
  };
  // A failing rename gives 5 for EACCES but 101 for EIO, so the error number matters and not just
  // the call. A failed close of the directory gives 0: its sync has already succeeded by then.
  const Case cases[] = {
      {HostCall::kWrite, 1, ENOSPC, 101, kOld},
      {HostCall::kSync, 1, EIO, 101, kOld},
      {HostCall::kClose, 1, EIO, 101, kOld},
      {HostCall::kRename, 1, EIO, 101, kOld},
      {HostCall::kRename, 1, EACCES, 5, kOld},
      {HostCall::kOpen, 2, EMFILE, 101, kNew},
      {HostCall::kSync, 2, EIO, 101, kNew},
      {HostCall::kClose, 2, EIO, 0, kNew},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    const DisarmAtEnd disarm;
    WriteFile("OUT.FUL", kOld);
    host::ArmFault(c.nth, c.error_number, KindBit(c.call));
    EXPECT_EQ(ReplaceOutFul(), c.error)
        << static_cast<int>(c.call) << " #" << c.nth;
    // Without this the last row, which expects no error, would also pass if the second close never
    // came.
    EXPECT_TRUE(host::FaultDelivered());
    EXPECT_EQ(ReadFile("OUT.FUL"), c.left);
    EXPECT_EQ(DirectoryEntries(), std::set<std::string>{"OUT.FUL"});
  }
}

TEST(DosTextWriter, ReplaceWarnsOfWhatItCouldNotKeepAndWritesAllTheSame) {
  // The old file is another user's; the host refuses every change of the
  // new file's owner, group and mode.
  ScopedTempDir dir;
  const DisarmAtEnd disarm;
  WriteFile("OUT.FUL", kOld);
  ASSERT_EQ(chmod("OUT.FUL", 0640), 0);
  if (chown("OUT.FUL", 65534, 65534) != 0) {
    GTEST_SKIP() << "only root may give a file away";
  }
  host::FailAlways(EPERM, KindBit(HostCall::kChangeOwner));
  ErrorCapture captured;
  EXPECT_EQ(ReplaceOutFul(), 0);
  EXPECT_EQ(captured.Text(),
            "korvada: warning: could not keep the mode, owner and group of "
            "OUT.FUL\n");
  EXPECT_EQ(ReadFile("OUT.FUL"), kNew);
  struct stat info;
  ASSERT_EQ(stat("OUT.FUL", &info), 0);
  EXPECT_EQ(info.st_uid, geteuid());
}

TEST(DosTextWriter, ReplaceRefusesAFileItMayNotWrite) {
  ScopedTempDir dir;
  const DisarmAtEnd disarm;
  WriteFile("out.ful", kOld);
  ASSERT_EQ(chmod("out.ful", 0444), 0);
  // Root passes write checks whatever the mode bits say, so the refusal is forced here. The
  // constructor alone must throw, leaving no work file.
  host::FailAlways(EACCES, KindBit(HostCall::kAccess));
  int error = 0;
  try {
    DosTextWriter writer("out.ful", DosTextWriter::Mode::kReplace);
  } catch (const RunTimeError& failure) {
    error = failure.code();
  }
  EXPECT_EQ(error, 5);
  EXPECT_EQ(ReadFile("out.ful"), kOld);
  EXPECT_EQ(DirectoryEntries(), std::set<std::string>{"out.ful"});
}

}  // namespace
}  // namespace korvada::dos
