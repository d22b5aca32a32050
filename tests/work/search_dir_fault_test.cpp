/*
 * Checks that a search directory that exists but cannot be read ends in a run-time error, while a
 * missing one only returns kPathNotFound.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "host/fault_seam.h"
#include "test_support.h"
#include "work/search_dir.h"

namespace korvada {
namespace {

using testing::ScopedTempDir;
using testing::WriteFile;

TEST(FindFirstInSearchDirFault, UnreadableDirectoryEndsTheRun) {
  ScopedTempDir dir;
  WriteFile("SRC/a.txt", "x");
  dos::DirectorySearch search;
  // A missing directory is skipped: it is never opened.
  EXPECT_EQ(FindFirstInSearchDir(search, "NODIR\\"),
            dos::DosError::kPathNotFound);
  host::FailAlways(EACCES, host::KindBit(host::HostCall::kSearch));
  try {
    FindFirstInSearchDir(search, "SRC\\");
    ADD_FAILURE() << "the search went on";
  } catch (const dos::RunTimeError& error) {
    EXPECT_EQ(error.code(), 5);
    EXPECT_EQ(error.operation(), dos::Operation::kSearching);
    EXPECT_EQ(error.name(), "SRC\\*.*");
  }
  // Reached whether or not the search throws, since ADD_FAILURE does not leave the test; a fault
  // left armed could fail later searches.
  host::DisarmFault();
}

}  // namespace
}  // namespace korvada
