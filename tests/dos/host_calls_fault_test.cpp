/*
 * Arms the fault seam for one kind of host call, then opens a DosTextReader and looks at the error
 * code that comes out.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "dos/dos_error.h"
#include "dos/fault_seam.h"
#include "dos/text_file.h"
#include "test_support.h"

namespace korvada::dos {
namespace {

using host::ArmFault;
using host::HostCall;
using host::KindBit;
using korvada::testing::ScopedTempDir;
using korvada::testing::WriteFile;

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
  // The second open fails with EMFILE, which surfaces as DOS error 4; the first and third succeed,
  // yet all three are counted.
  ArmFault(2, EMFILE, KindBit(HostCall::kOpen));
  EXPECT_EQ(ErrorOfOpening("A.TXT"), 0);
  EXPECT_EQ(ErrorOfOpening("A.TXT"), 4);
  EXPECT_EQ(ErrorOfOpening("A.TXT"), 0);
  EXPECT_TRUE(host::FaultDelivered());
  EXPECT_EQ(host::CallsCounted(), 3u);

  ArmFault(1, EACCES, KindBit(HostCall::kRead));
  EXPECT_EQ(ErrorOfOpening("A.TXT"), 0);  // opening reads nothing yet
  // No read happened, so nothing was delivered.
  host::DisarmFault();
  EXPECT_FALSE(host::FaultDelivered());
}

}  // namespace
}  // namespace korvada::dos
