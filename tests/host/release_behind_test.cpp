/*
 * Checks that files and mappings can be handed over to be released later without leaking.
 * Descriptors and mappings are counted before and after, and WaitForReleases comes before the
 * final count because a release may still be under way on another thread. What callers can see,
 * such as a name being gone or a text being empty, is checked before that wait.
 */
#include "host/release_behind.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "dos/delete_file.h"
#include "dos/text_reader.h"
#include "dos/text_writer.h"
#include "test_support.h"

namespace korvada::host {
namespace {

using dos::DeleteDosFile;
using dos::DosTextReader;
using dos::DosTextWriter;
using dos::MappedLines;

using korvada::testing::DescriptorsOpen;
using korvada::testing::MappingsOf;
using korvada::testing::OnOneCpu;
using korvada::testing::ReadFile;
using korvada::testing::ScopedTempDir;
using korvada::testing::WriteFile;

TEST(ReleaseBehind, HoldsTheFileUnderANameAndNothingForNone) {
  ScopedTempDir dir;
  EXPECT_EQ(HoldFile(dir.path() + "/MISSING.TXT"), -1);
  WriteFile("HELD.TXT", "text\r\n");
  ASSERT_EQ(symlink("HELD.TXT", "LINK.TXT"), 0);
  struct stat named;
  ASSERT_EQ(stat("HELD.TXT", &named), 0);
  const int held = HoldFile(dir.path() + "/HELD.TXT");
  ASSERT_GE(held, 0);
  // A link is held as itself, never followed.
  const int link = HoldFile(dir.path() + "/LINK.TXT");
  ASSERT_GE(link, 0);
  ASSERT_EQ(unlink("HELD.TXT"), 0);
  struct stat after;
  // Same inode with no links left: the descriptor alone now keeps the file alive, although its
  // name is gone.
  ASSERT_EQ(fstat(held, &after), 0);
  EXPECT_EQ(after.st_ino, named.st_ino);
  EXPECT_EQ(after.st_nlink, 0u);
  ASSERT_EQ(fstat(link, &after), 0);
  EXPECT_TRUE(S_ISLNK(after.st_mode));
  close(held);
  close(link);
}

TEST(ReleaseBehind, EverythingHandedOverIsLetGoByTheWait) {
  // More than there are threads to let them go, on one CPU (each at once)
  // and on every CPU.
  for (const bool one_cpu : {true, false}) {
    SCOPED_TRACE(one_cpu ? "one CPU" : "every CPU");
    const OnOneCpu pinned(one_cpu);
    ScopedTempDir dir;
    // The baseline is taken once the directory exists, so that only descriptors opened by the
    // loops below can change the count.
    const size_t descriptors = DescriptorsOpen();
    for (int i = 0; i < 9; ++i) {
      const std::string name = "F" + std::to_string(i) + ".TXT";
      WriteFile(name, std::string(10000, 'x'));
      const int held = HoldFile(dir.path() + "/" + name);
      ASSERT_GE(held, 0);
      // With the name removed first, the held descriptor is the last reference, and closing it is
      // what frees the file's data.
      ASSERT_EQ(unlink(name.c_str()), 0);
      CloseBehind(held);
    }
    for (int i = 0; i < 3; ++i) {
      const std::string name = "M" + std::to_string(i) + ".TXT";
      WriteFile(name, "line\r\n");
      DosTextReader reader(name);
      std::optional<MappedLines> lines = reader.MapPlainLines(255);
      ASSERT_TRUE(lines.has_value());
      // The mapping doesn't need the reader or the name: both go before LetGo hands it over.
      reader.Close();
      ASSERT_EQ(unlink(name.c_str()), 0);
      lines->LetGo();
      // The text is empty as soon as LetGo returns, even if the unmapping itself is still to come.
      EXPECT_EQ(lines->text(), "");
    }
    WaitForReleases();
    EXPECT_EQ(DescriptorsOpen(), descriptors);
    EXPECT_EQ(MappingsOf(dir.path()), "");
  }
}

TEST(ReleaseBehind, AMappingNotLetGoIsUndoneAtOnce) {
  // As a run maps a file again in its place: both at once would be held
  // in memory together.
  const OnOneCpu pinned(false);
  ScopedTempDir dir;
  WriteFile("TEXT.TXT", "line\r\n");
  DosTextReader reader("TEXT.TXT");
  std::optional<MappedLines> lines = reader.MapPlainLines(255);
  ASSERT_TRUE(lines.has_value());
  // Shows that MappingsOf does see the mapping, so that the empty result after the reset means
  // something.
  EXPECT_NE(MappingsOf(dir.path()), "");
  // Destroyed without LetGo, and no WaitForReleases follows: the mapping must be gone by the time
  // the destructor returns.
  lines.reset();
  EXPECT_EQ(MappingsOf(dir.path()), "");
}

TEST(ReleaseBehind, AReplacedOrDeletedFileIsGoneAndLetGo) {
  for (const bool one_cpu : {true, false}) {
    SCOPED_TRACE(one_cpu ? "one CPU" : "every CPU");
    const OnOneCpu pinned(one_cpu);
    ScopedTempDir dir;
    const size_t descriptors = DescriptorsOpen();
    WriteFile("OUT.FUL", "old\r\n");
    WriteFile("GONE.TXT", "old\r\n");
    {
      DosTextWriter writer("OUT.FUL", DosTextWriter::Mode::kReplace);
      writer.WriteLine("new");
      writer.Close();
    }
    // The new text is in place before the wait; only letting go of the old file may come later.
    EXPECT_EQ(ReadFile("OUT.FUL"), "new\r\n");
    DeleteDosFile("GONE.TXT");
    EXPECT_EQ(access("GONE.TXT", F_OK), -1);
    WaitForReleases();
    EXPECT_EQ(DescriptorsOpen(), descriptors);
  }
}

}  // namespace
}  // namespace korvada::host
