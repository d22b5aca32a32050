#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "dos/fault_seam.h"
#include "test_support.h"
#include "work/search_dir.h"

namespace korvada {
namespace {

using testing::ScopedTempDir;
using testing::WriteFile;

TEST(FindFirstInSearchDirFault, UnreadableDirectoryEndsTheRun) {
  ScopedTempDir dir;
  WriteFile("src/a.txt", "x");
  dos::host::FailAlways(EACCES,
                        dos::host::KindBit(dos::host::HostCall::kSearch));
  dos::DirectorySearch search;
  try {
    FindFirstInSearchDir(search, "SRC\\");
    ADD_FAILURE() << "the search went on";
  } catch (const dos::RunTimeError& error) {
    EXPECT_EQ(error.code(), 5);
    EXPECT_EQ(error.operation(), dos::Operation::kSearching);
    EXPECT_EQ(error.name(), "SRC\\*.*");
  }
  // A missing directory is still skipped: it is never opened.
  EXPECT_EQ(FindFirstInSearchDir(search, "NODIR\\"),
            dos::DosError::kPathNotFound);
  dos::host::DisarmFault();
}

}  // namespace
}  // namespace korvada
