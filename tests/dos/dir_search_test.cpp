/*
 * Checks DirectorySearch against real directories: which names a pattern and mask select, their
 * order, attributes and stamps, and the DOS error when nothing can be given. The Search and Names
 * helpers run a search to its end and collect the entries; tests of error codes call FindFirst and
 * FindNext themselves. The entry is read only after a call has returned kNone.
 */
#include "dos/dir_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace korvada::dos {
namespace {

using korvada::testing::LocalTime;
using korvada::testing::MakeDirectory;
using korvada::testing::ScopedTempDir;
using korvada::testing::SetModificationTime;
using korvada::testing::WriteFile;

// Every match of one search, in the order FindFirst/FindNext give them.
std::vector<DirEntry> Search(std::string_view pattern, std::uint8_t mask) {
  // The error that ends the loop is dropped, so a failed search and one without matches both give
  // an empty list.
  std::vector<DirEntry> found;
  DirectorySearch search;
  for (DosError error = search.FindFirst(pattern, mask);
       error == DosError::kNone; error = search.FindNext()) {
    found.push_back(search.entry());
  }
  return found;
}

std::vector<std::string> Names(std::string_view pattern, std::uint8_t mask) {
  std::vector<std::string> names;
  for (const DirEntry& entry : Search(pattern, mask)) {
    names.push_back(entry.name);
  }
  return names;
}

using NameList = std::vector<std::string>;

// One directory holding every kind of entry the host can show.
class DirectorySearchTest : public ::testing::Test {
 protected:
  // Needs a host file system that tells case apart, because b.txt and B.TXT must be two files. The
  // pipe and the dangling link stand for entries that are neither files nor directories, while
  // link.txt leads to a real file.
  void SetUp() override {
    for (const char* name : {"b.txt", "B.TXT", "a.txt", "README", "z"}) {
      WriteFile(std::string("src/") + name, "text\r\n");
    }
    WriteFile("src/.hidden", "text\r\n");
    MakeDirectory("src/subdir");
    ASSERT_EQ(mkfifo("src/pipe", 0644), 0);
    ASSERT_EQ(symlink("nowhere", "src/dangling"), 0);
    ASSERT_EQ(symlink("a.txt", "src/link.txt"), 0);
  }

  ScopedTempDir dir_;
};

// Byte order puts capitals before small letters. Matching ignores case, "*.*" also takes names
// without a dot such as README, and either slash or a "c:" prefix is accepted. "?.TXT" takes one
// character before the dot, so link.txt drops out.
TEST_F(DirectorySearchTest, MaskZeroFindsOrdinaryFilesInByteOrder) {
  EXPECT_EQ(Names("src\\*.*", kOrdinaryFilesOnly),
            (NameList{"B.TXT", "README", "a.txt", "b.txt", "link.txt", "z"}));
  EXPECT_EQ(Names("SRC/*.TXT", kOrdinaryFilesOnly),
            (NameList{"B.TXT", "a.txt", "b.txt", "link.txt"}));
  EXPECT_EQ(Names("c:src\\?.TXT", kOrdinaryFilesOnly),
            (NameList{"B.TXT", "a.txt", "b.txt"}));
  EXPECT_EQ(Names("src\\readme", kOrdinaryFilesOnly), (NameList{"README"}));
}

TEST_F(DirectorySearchTest, AnyEntryMaskAddsEveryKindButTheDotEntries) {
  const std::vector<DirEntry> found = Search("src\\*.*", kAnyEntry);
  NameList names;
  for (const DirEntry& entry : found) names.push_back(entry.name);
  EXPECT_EQ(names, (NameList{".hidden", "B.TXT", "README", "a.txt", "b.txt",
                             "dangling", "link.txt", "pipe", "subdir", "z"}));
  // The "." and ".." entries fit this pattern too, yet must stay out even under the widest mask.
  EXPECT_EQ(Names("src\\.*", kAnyEntry), (NameList{".hidden"}));
  struct Expected {
    std::string_view name;
    std::uint8_t attributes;
  };
  const Expected expected[] = {
      {".hidden", kHidden}, {"a.txt", 0},      {"dangling", kSystem},
      {"link.txt", 0},      {"pipe", kSystem}, {"subdir", kDirectory},
  };
  // Entries with other names are skipped, so this loop relies on the name list compared above to
  // show that each expected entry was found.
  for (const Expected& e : expected) {
    for (const DirEntry& entry : found) {
      if (entry.name != e.name) continue;
      EXPECT_EQ(entry.attributes, e.attributes) << e.name;
    }
  }
}

// A mask bit adds its kind to the ordinary files and does not replace them, so the six ordinary
// names appear in all three lists.
TEST_F(DirectorySearchTest, EachKindNeedsItsOwnMaskBit) {
  EXPECT_EQ(Names("src\\*", kHidden),
            (NameList{".hidden", "B.TXT", "README", "a.txt", "b.txt",
                      "link.txt", "z"}));
  EXPECT_EQ(Names("src\\*", kDirectory),
            (NameList{"B.TXT", "README", "a.txt", "b.txt", "link.txt", "subdir",
                      "z"}));
  EXPECT_EQ(Names("src\\*", kSystem),
            (NameList{"B.TXT", "README", "a.txt", "b.txt", "dangling",
                      "link.txt", "pipe", "z"}));
}

TEST(DirectorySearch, ReadOnlyFileIsStillOrdinary) {
  ScopedTempDir dir;
  WriteFile("kept.txt", "text\r\n");
  ASSERT_EQ(chmod("kept.txt", 0444), 0);
  const std::vector<DirEntry> found = Search("*.*", kOrdinaryFilesOnly);
  ASSERT_EQ(found.size(), 1u);
  // Root may write any file, so only others see the bit.
  EXPECT_EQ(found[0].attributes, geteuid() == 0 ? 0 : kReadOnly);
}

TEST(DirectorySearch, SymlinkToAFileHasTheTargetsStamp) {
  ScopedTempDir dir;
  WriteFile("target", "text\r\n");
  ASSERT_EQ(symlink("target", "link"), 0);
  // The two times differ so that the result shows which one was read. The date is 40 << 9 | 6 << 5
  // | 1 = 0x50C1 and the time 8 << 11 = 0x4000.
  SetModificationTime("target", LocalTime(2020, 6, 1, 8, 0, 0));
  SetModificationTime("link", LocalTime(2010, 6, 1, 8, 0, 0));
  const std::vector<DirEntry> found = Search("link", kOrdinaryFilesOnly);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].stamp, 0x50C14000u);  // 2020-06-01 08:00:00
}

TEST(DirectorySearch, ReportsDosErrors) {
  ScopedTempDir dir;
  WriteFile("file", "text\r\n");
  WriteFile("full/a.txt", "text\r\n");
  WriteFile("full/.hidden", "text\r\n");
  MakeDirectory("full/sub");
  MakeDirectory("empty");
  struct Case {
    std::string_view pattern;
    int error;
  };
  // Error 3 means the directory part is missing or is a file, 15 a drive other than C, and 18 a
  // readable directory without a match. A hidden file or a subdirectory named exactly still gives
  // 18, because the mask does not ask for its kind.
  const Case cases[] = {
      {"missing\\*.*", 3}, {"missing\\deeper\\*.*", 3},
      {"file\\*.*", 3},    {"D:*.*", 15},
      {"d:\\*.*", 15},     {"empty\\*.*", 18},
      {"full\\*.doc", 18}, {"full\\.hidden", 18},
      {"full\\sub", 18},
  };
  for (const Case& c : cases) {
    DirectorySearch search;
    EXPECT_EQ(Code(search.FindFirst(c.pattern, kOrdinaryFilesOnly)), c.error)
        << c.pattern;
  }
}

TEST(DirectorySearch, FindNextEndsWithNoMoreFiles) {
  ScopedTempDir dir;
  WriteFile("only.txt", "text\r\n");
  DirectorySearch search;
  ASSERT_EQ(Code(search.FindFirst("*.*", kOrdinaryFilesOnly)), 0);
  EXPECT_EQ(search.entry().name, "only.txt");
  // The end is lasting: a further call repeats 18 and does not start over.
  EXPECT_EQ(Code(search.FindNext()), 18);
  EXPECT_EQ(Code(search.FindNext()), 18);
}

TEST(DirectorySearch, UnreadableDirectoriesAsAnOrdinaryUser) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  ScopedTempDir dir;
  WriteFile("locked/sub/a.txt", "text\r\n");
  WriteFile("listonly/a.txt", "text\r\n");
  MakeDirectory("listonly/empty");
  // The inner directory must be changed first. Once listonly has mode 0444 it lacks search
  // permission, and an ordinary user can no longer reach names inside it.
  ASSERT_EQ(chmod("listonly/empty", 0444), 0);
  ASSERT_EQ(chmod("locked", 0), 0);
  ASSERT_EQ(chmod("listonly", 0444), 0);  // names listed, files out of reach
  for (const char* pattern : {"locked\\*.*", "locked\\sub\\*.*",
                              "LOCKED\\SUB\\a.txt", "listonly\\*.*"}) {
    DirectorySearch search;
    EXPECT_EQ(Code(search.FindFirst(pattern, kOrdinaryFilesOnly)), 5)
        << pattern;
  }
  // Gives back search permission on the parent so that the inner directory can be reached. That
  // one can be listed but not searched; as it holds no entries, the answer is 18 and not 5.
  ASSERT_EQ(chmod("listonly", 0755), 0);
  DirectorySearch search;
  EXPECT_EQ(Code(search.FindFirst("listonly\\empty\\*.*", kAnyEntry)), 18);
}

}  // namespace
}  // namespace korvada::dos
