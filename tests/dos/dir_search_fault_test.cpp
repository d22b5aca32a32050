/*
 * Makes host calls fail on purpose and checks which DOS error the directory search and the path
 * lookup report. DisarmAtEnd is declared after ScopedTempDir, so it is destroyed before the
 * directory is.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "dos/dir_search.h"
#include "dos/host_path.h"
#include "fault_support.h"
#include "test_support.h"

namespace korvada::dos {
namespace {

using host::HostCall;
using host::KindBit;
using korvada::testing::DisarmAtEnd;
using korvada::testing::ScopedTempDir;
using korvada::testing::WriteFile;

TEST(DirectorySearch, UnreadableDirectoryGivesAccessDenied) {
  ScopedTempDir dir;
  const DisarmAtEnd disarm;
  WriteFile("locked/a.txt", "text\r\n");
  ASSERT_EQ(chmod("locked", 0), 0);
  // Mode 0 does not hold back root, so the error is also forced on the host call and the result is
  // the same for every user.
  host::FailAlways(EACCES, KindBit(HostCall::kSearch));
  DirectorySearch search;
  EXPECT_EQ(Code(search.FindFirst("locked\\*.*", kOrdinaryFilesOnly)), 5);
}

TEST(DirectorySearch, AListingCutShortIsAReadErrorNotAShortList) {
  ScopedTempDir dir;
  const DisarmAtEnd disarm;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(name, "x");
  DirectorySearch search;
  host::ArmFault(3, EIO, KindBit(HostCall::kReadDirectory));
  // The error must come from FindFirst, before an entry is handed out, so a caller cannot take the
  // names read so far for the full list. After that, FindNext reports the end and does not resume.
  EXPECT_EQ(Code(search.FindFirst("*.*", kOrdinaryFilesOnly)), 100);
  EXPECT_TRUE(host::FaultDelivered());
  EXPECT_EQ(Code(search.FindNext()), 18);
}

TEST(ResolveDosPath, ADirectoryThatCannotBeReadIsNotAMissingName) {
  // Only a case-blind match reads the directory: an exact name needs none,
  // and a name under a file is still just missing.
  ScopedTempDir dir;
  const DisarmAtEnd disarm;
  WriteFile("sub/a.txt", "text\r\n");
  WriteFile("file", "text\r\n");
  struct Case {
    const char* dos_name;
    int error_number;
    DosError error;
  };
  // The first two names differ from the disk in case, one in the directory and one in the file, so
  // the forced error shows through. The third is exact and succeeds while the same error is armed.
  const Case cases[] = {
      {"SUB\\A.TXT", EACCES, DosError::kAccessDenied},
      {"sub\\A.TXT", EMFILE, DosError::kTooManyOpenFiles},
      {"sub\\a.txt", EACCES, DosError::kNone},
      {"file\\a.txt", ENOTDIR, DosError::kNone},
  };
  for (const Case& c : cases) {
    host::FailAlways(c.error_number, KindBit(HostCall::kSearch));
    EXPECT_EQ(ResolveDosPath(c.dos_name).error, c.error) << c.dos_name;
  }
}

}  // namespace
}  // namespace korvada::dos
