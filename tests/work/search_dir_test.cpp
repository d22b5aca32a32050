/*
 * Checks which search results FindFirstInSearchDir returns to its caller and which it raises as a
 * run-time error: missing or empty directories come back as codes, while unreadable ones throw.
 * Outcome folds both paths into one number for the tables.
 */
#include "work/search_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "test_support.h"

namespace korvada {
namespace {

using testing::MakeDirectory;
using testing::ScopedTempDir;
using testing::WriteFile;

// The DOS error of the search, or of the run-time error that it raised
// (then `raised` names its pattern).
int Outcome(const std::string& dir, std::string* raised = nullptr) {
  dos::DirectorySearch search;
  try {
    return dos::Code(FindFirstInSearchDir(search, dir));
  } catch (const dos::RunTimeError& error) {
    EXPECT_EQ(error.operation(), dos::Operation::kSearching);
    if (raised != nullptr) *raised = error.name();
    // The sign keeps the two paths apart: a returned 5 would be 5, a raised one is -5.
    return -error.code();
  }
}

TEST(FindFirstInSearchDir, SkipsMissingAndEmptyDirectories) {
  ScopedTempDir dir;
  WriteFile("full/a.txt", "x");
  WriteFile("hidden/.a", "x");
  WriteFile("file", "x");
  MakeDirectory("empty");
  struct Case {
    std::string dir;
    int outcome;
  };
  // A directory holding only a dot file counts as empty (18), and a plain file used as a directory
  // counts as a missing path (3).
  const Case cases[] = {
      {"FULL\\", 0},       {"EMPTY\\", 18}, {"HIDDEN\\", 18}, {"NODIR\\", 3},
      {"NO\\DEEPER\\", 3}, {"FILE\\", 3},   {"D:\\SRC\\", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Outcome(c.dir), c.outcome) << c.dir;
  }
}

TEST(FindFirstInSearchDir, UnreadableDirectoryEndsTheRun) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  ScopedTempDir dir;
  WriteFile("locked/a.txt", "x");
  WriteFile("listonly/a.txt", "x");
  ASSERT_EQ(chmod("locked", 0), 0);
  // Mode 0444 lets the names be listed, but without the execute bit the entries cannot be
  // examined; that must raise the same error as no access.
  ASSERT_EQ(chmod("listonly", 0444), 0);
  for (const std::string name : {"LOCKED\\", "LISTONLY\\"}) {
    std::string raised;
    EXPECT_EQ(Outcome(name, &raised), -5) << name;
    EXPECT_EQ(raised, name + "*.*");
  }
}

}  // namespace
}  // namespace korvada
