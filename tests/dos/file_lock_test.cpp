#include "dos/file_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "test_support.h"

namespace korvada::dos {
namespace {

using korvada::testing::MakeDirectory;
using korvada::testing::ReadFile;
using korvada::testing::ScopedTempDir;
using korvada::testing::WriteFile;

TEST(FileLock, OneHolderAtATimeAndTheFileKeepsItsText) {
  ScopedTempDir dir;
  WriteFile("KORVADA.TXT", "text\r\n");
  FileLock first;
  EXPECT_EQ(first.Take("korvada.txt").error, DosError::kNone);
  // A second open of the file is another holder, even in this process.
  FileLock second;
  const FileLock::Outcome refused = second.Take("KORVADA.TXT");
  EXPECT_EQ(refused.error, DosError::kAccessDenied);
  EXPECT_TRUE(refused.held_elsewhere);
  EXPECT_EQ(refused.holder, getpid());
  EXPECT_EQ(ReadFile("KORVADA.TXT"), "text\r\n");

  FileLock moved = std::move(first);
  EXPECT_TRUE(second.Take("KORVADA.TXT").held_elsewhere);
  moved.Release();
  EXPECT_EQ(second.Take("KORVADA.TXT").error, DosError::kNone);
  // Erased under its holder, the name is free for a new file.
  ASSERT_EQ(unlink("KORVADA.TXT"), 0);
  FileLock third;
  EXPECT_EQ(third.Take("KORVADA.TXT").error, DosError::kNone);
  EXPECT_EQ(ReadFile("KORVADA.TXT"), "");
  // Released behind, it is free at once all the same.
  FileLock fourth;
  EXPECT_TRUE(fourth.Take("KORVADA.TXT").held_elsewhere);
  third.ReleaseBehind();
  EXPECT_EQ(fourth.Take("KORVADA.TXT").error, DosError::kNone);
}

TEST(FileLock, RefusesWhatTheWorkFileWriterRefuses) {
  ScopedTempDir dir;
  MakeDirectory("SUB");
  ASSERT_EQ(symlink("elsewhere", "LINK.TXT"), 0);
  ASSERT_EQ(mkfifo("FIFO.TXT", 0666), 0);
  const std::pair<const char*, DosError> cases[] = {
      {"LINK.TXT", DosError::kAccessDenied},
      {"FIFO.TXT", DosError::kAccessDenied},
      {"SUB", DosError::kAccessDenied},
      {"NONE/K.TXT", DosError::kPathNotFound},
      {"d:K.TXT", DosError::kInvalidDrive},
  };
  for (const auto& [name, error] : cases) {
    FileLock lock;
    const FileLock::Outcome outcome = lock.Take(name);
    EXPECT_EQ(outcome.error, error) << name;
    EXPECT_FALSE(outcome.held_elsewhere) << name;
  }
  struct stat info;
  EXPECT_NE(lstat("elsewhere", &info), 0);  // nothing created through it
}

}  // namespace
}  // namespace korvada::dos
