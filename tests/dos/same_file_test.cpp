/*
 * Builds a small tree with a hard link, a symbolic link and like-named files in two directories,
 * then asks of pairs of names whether they mean one file. Existing names match when they reach the
 * same entry, and names not yet there when they would be the same entry of an existing directory.
 */
#include "dos/same_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "test_support.h"

namespace korvada::dos {
namespace {

using korvada::testing::MakeDirectory;
using korvada::testing::ScopedTempDir;
using korvada::testing::WriteFile;

TEST(NamesSameFile, FollowsCasePathsAndLinksToOneEntry) {
  ScopedTempDir dir;
  // The files all hold the same byte, so equal contents cannot pass for the same file.
  WriteFile("Work.Txt", "x");
  WriteFile("other.txt", "x");
  WriteFile("sub/work.txt", "x");
  // Needed so that EMPTY\new.txt has a real directory to be compared by; nodir has none, so even
  // like names there do not match.
  MakeDirectory("empty");
  ASSERT_EQ(link("Work.Txt", "hard.txt"), 0);
  ASSERT_EQ(symlink("Work.Txt", "soft.txt"), 0);
  const std::string here = dir.path();
  struct Case {
    std::string a;
    std::string b;
    bool same;
  };
  const Case cases[] = {
      // Both exist: one entry, however it is reached.
      {"Work.Txt", "WORK.TXT", true},
      {"work.txt", ".\\Work.Txt", true},
      {"sub\\..\\WORK.TXT", "c:work.txt", true},
      {here + "/Work.Txt", "WORK.TXT", true},
      {"hard.txt", "WORK.TXT", true},
      {"soft.txt", "WORK.TXT", true},
      {"sub\\work.txt", "WORK.TXT", false},
      {"other.txt", "WORK.TXT", false},
      // Neither exists: the same name in the same directory.
      {"new.txt", "NEW.TXT", true},
      {"EMPTY\\new.txt", "empty/./NEW.TXT", true},
      {"empty\\new.txt", "NEW.TXT", false},
      {"new.txt", "new.tx", false},
      // Only one exists, or one cannot be reached at all.
      {"new.txt", "WORK.TXT", false},
      {"nodir\\new.txt", "nodir\\NEW.TXT", false},
      {"d:work.txt", "WORK.TXT", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NamesSameFile(c.a, c.b), c.same) << c.a << " / " << c.b;
    // The answer must not depend on the order of the names.
    EXPECT_EQ(NamesSameFile(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
}

}  // namespace
}  // namespace korvada::dos
