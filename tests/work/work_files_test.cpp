/*
 * Covers the three temporary work files of a run: how their names are built from the prefix, when
 * a file counts as present, and how they are erased. EraseWorkFiles announces itself unless quiet,
 * then deletes in a fixed order; a missing file is passed over, but any other failure throws and
 * leaves the later files alone.
 */
#include "work/work_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/dos_error.h"
#include "test_support.h"

namespace korvada {
namespace {

using testing::ConsoleCapture;
using testing::MakeDirectory;
using testing::PathExists;
using testing::ScopedTempDir;
using testing::WriteFile;

// Builds settings that differ from the defaults only in the two fields that matter to these tests.
RunSettings WithPrefix(std::string_view prefix, bool quiet = false) {
  RunSettings settings;
  settings.TempPrefix = prefix;
  settings.QuietMode = quiet;
  return settings;
}

TEST(WorkFileName, PrefixGoesInFrontUnchanged) {
  const char* const prefixes[] = {"d:", "X", ""};
  for (const char* prefix : prefixes) {
    const RunSettings settings = WithPrefix(prefix);
    const std::string p = prefix;
    EXPECT_EQ(WorkFileName(settings, kTextFileName), p + "KORVADA.TXT") << p;
    EXPECT_EQ(WorkFileName(settings, kKeywordFileName), p + "KEYWORDS.TXT")
        << p;
    EXPECT_EQ(WorkFileName(settings, kSortedFileName), p + "KEYWORDS.SRT") << p;
  }
}

TEST(FileExists, OnlyNoMoreFilesMeansAbsent) {
  ScopedTempDir dir;
  WriteFile("plain.txt", "x");
  WriteFile(".hidden", "x");
  MakeDirectory("sub");
  // Names are cut to 80 characters, so the lookup with "bcd" appended still finds this file.
  const std::string eighty(80, 'a');
  WriteFile(eighty, "x");
  // The answer comes from a directory search, so directories, hidden files and wildcard patterns
  // with a match count as present too.
  const std::pair<std::string, bool> cases[] = {
      {"plain.txt", true},
      {"PLAIN.TXT", true},
      {".hidden", true},
      {"sub", true},
      {"*.TXT", true},
      {eighty + "bcd", true},
      {"missing.txt", false},
      {"sub\\missing.txt", false},
      // Any other search error counts as present.
      {"nodir\\file.txt", true},
      {"plain.txt\\file.txt", true},
      {"d:file.txt", true},
  };
  for (const auto& [name, exists] : cases) {
    EXPECT_EQ(FileExists(name), exists) << name;
  }
}

TEST(EraseWorkFiles, DeletesTheThreeFiles) {
  struct Case {
    std::string prefix;
    bool quiet;
    // Created before the call and expected to be gone afterwards.
    std::vector<std::string> present;
    // Near misses that must survive, such as a longer extension or the same name without the
    // prefix.
    std::vector<std::string> kept;
  };
  // With "c:" the files are listed by bare name, since that drive leads to the test directory; "X"
  // simply becomes part of each name. The case with no files shows that erasing nothing is not an
  // error.
  const Case cases[] = {
      {"",
       false,
       {"KEYWORDS.TXT", "KEYWORDS.SRT", "KORVADA.TXT"},
       {"KORVADA.FUL", "XKORVADA.TXT", "KEYWORDS.SRTX"}},
      {"", true, {"KEYWORDS.TXT", "KEYWORDS.SRT", "KORVADA.TXT"}, {}},
      {"", false, {"KORVADA.TXT"}, {"keywords.txt.old"}},
      {"", false, {}, {}},
      {"c:", false, {"KEYWORDS.SRT", "KORVADA.TXT"}, {"KORVADA.FUL"}},
      {"X",
       true,
       {"XKEYWORDS.TXT", "XKORVADA.TXT"},
       {"KEYWORDS.TXT", "KORVADA.TXT", "XKEYWORDS.SRT.BAK"}},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    for (const std::string& name : c.present) WriteFile(name, "data\r\n");
    for (const std::string& name : c.kept) WriteFile(name, "keep");
    ConsoleCapture console;
    EraseWorkFiles(WithPrefix(c.prefix, c.quiet));
    EXPECT_EQ(console.text(), c.quiet ? "" : "Erasing temporary files\n")
        << c.prefix;
    for (const std::string& name : c.present) {
      EXPECT_FALSE(PathExists(name)) << c.prefix << " " << name;
    }
    for (const std::string& name : c.kept) {
      EXPECT_TRUE(PathExists(name)) << c.prefix << " " << name;
    }
  }
}

TEST(EraseWorkFiles, FailedDeletionEndsTheRunAndKeepsLaterFiles) {
  ScopedTempDir dir;
  WriteFile("KEYWORDS.TXT", "x");
  // A directory cannot be deleted as a file, so the second of the three deletions fails:
  // KEYWORDS.TXT is already gone by then and KORVADA.TXT has not been reached.
  MakeDirectory("KEYWORDS.SRT");
  WriteFile("KORVADA.TXT", "x");
  ConsoleCapture console;
  try {
    EraseWorkFiles(WithPrefix(""));
    ADD_FAILURE() << "deleting a directory succeeded";
  } catch (const dos::RunTimeError& error) {
    EXPECT_EQ(error.code(), 5);
    EXPECT_EQ(error.operation(), dos::Operation::kDeleting);
    EXPECT_EQ(error.name(), "KEYWORDS.SRT");
  }
  // The message comes before the first deletion, so it appears even though the run fails.
  EXPECT_EQ(console.text(), "Erasing temporary files\n");
  EXPECT_FALSE(PathExists("KEYWORDS.TXT"));
  EXPECT_TRUE(PathExists("KEYWORDS.SRT"));
  EXPECT_TRUE(PathExists("KORVADA.TXT"));
}

TEST(EraseWorkFiles, MissingDriveFailsOnTheFirstFile) {
  ScopedTempDir dir;
  try {
    EraseWorkFiles(WithPrefix("d:", true));
    ADD_FAILURE() << "deleting on drive d: succeeded";
  } catch (const dos::RunTimeError& error) {
    // An unavailable drive is not treated like a missing file: error 15 is raised on the first
    // name, which is reported with its prefix.
    EXPECT_EQ(error.code(), 15);
    EXPECT_EQ(error.operation(), dos::Operation::kDeleting);
    EXPECT_EQ(error.name(), "d:KEYWORDS.TXT");
  }
}

}  // namespace
}  // namespace korvada
