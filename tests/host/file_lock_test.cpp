/*
 * Checks that a FileLock lets in one holder at a time without changing the file's text, and that a
 * refused path comes back with a failure kind and an errno. The first test is one chain of states:
 * what each Take returns depends on which locks the earlier steps left held, so its steps can't be
 * reordered.
 */
#include "host/file_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "test_support.h"

namespace korvada::host {
namespace {

using korvada::testing::MakeDirectory;
using korvada::testing::ReadFile;
using korvada::testing::ScopedTempDir;
using korvada::testing::WriteFile;

TEST(FileLock, OneHolderAtATimeAndTheFileKeepsItsText) {
  ScopedTempDir dir;
  WriteFile("KORVADA.TXT", "text\r\n");
  FileLock first;
  EXPECT_EQ(first.Take("KORVADA.TXT").failure, FileLock::Failure::kNone);
  // A second open of the file is another holder, even in this process.
  FileLock second;
  const FileLock::Outcome refused = second.Take("KORVADA.TXT");
  EXPECT_EQ(refused.failure, FileLock::Failure::kHeld);
  EXPECT_EQ(refused.holder, getpid());
  EXPECT_EQ(ReadFile("KORVADA.TXT"), "text\r\n");

  // Moving must carry the hold along, not drop it: second is still refused while moved has it, and
  // gets it only after Release.
  FileLock moved = std::move(first);
  EXPECT_EQ(second.Take("KORVADA.TXT").failure, FileLock::Failure::kHeld);
  moved.Release();
  EXPECT_EQ(second.Take("KORVADA.TXT").failure, FileLock::Failure::kNone);
  // Erased under its holder, the name is free for a new file.
  ASSERT_EQ(unlink("KORVADA.TXT"), 0);
  // second still holds the unlinked file, so this Take succeeds only because it makes a new, empty
  // file under the same name.
  FileLock third;
  EXPECT_EQ(third.Take("KORVADA.TXT").failure, FileLock::Failure::kNone);
  EXPECT_EQ(ReadFile("KORVADA.TXT"), "");
  // Released behind, it is free at once all the same.
  FileLock fourth;
  EXPECT_EQ(fourth.Take("KORVADA.TXT").failure, FileLock::Failure::kHeld);
  third.ReleaseBehind();
  EXPECT_EQ(fourth.Take("KORVADA.TXT").failure, FileLock::Failure::kNone);
}

TEST(FileLock, SaysWhyWithTheErrnoNotFollowingALink) {
  ScopedTempDir dir;
  MakeDirectory("SUB");
  ASSERT_EQ(symlink("elsewhere", "LINK.TXT"), 0);
  ASSERT_EQ(mkfifo("FIFO.TXT", 0666), 0);
  struct Case {
    const char* path;
    FileLock::Failure failure;
    int host_errno;
  };
  // A FIFO without a reader gives ENXIO only to a non-blocking open for writing; a blocking one
  // would hang here. /dev/null opens without an error, so its errno is 0.
  const Case cases[] = {
      {"LINK.TXT", FileLock::Failure::kOpening, ELOOP},
      {"SUB", FileLock::Failure::kOpening, EISDIR},
      {"NONE/K.TXT", FileLock::Failure::kOpening, ENOENT},
      {"FIFO.TXT", FileLock::Failure::kOpening, ENXIO},  // no reader
      {"/dev/null", FileLock::Failure::kNotAFile, 0},
  };
  for (const Case& c : cases) {
    FileLock lock;
    const FileLock::Outcome outcome = lock.Take(c.path);
    EXPECT_EQ(outcome.failure, c.failure) << c.path;
    EXPECT_EQ(outcome.host_errno, c.host_errno) << c.path;
  }
  struct stat info;
  EXPECT_NE(lstat("elsewhere", &info), 0);  // nothing created through it
}

}  // namespace
}  // namespace korvada::host
