/*
 * Tests how work files are named, looked for, erased and locked, using real files. Each test that
 * touches the disk first makes a ScopedTempDir, so the relative DOS names resolve there and
 * leftovers vanish with it. Failures arrive in two ways: EraseWorkFiles throws a RunTimeError
 * carrying code, operation and name, while LockNamedFile returns its error inside the NamedLock.
 */
#include "work/work_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "dos/dos_error.h"
#include "test_support.h"

namespace korvada {
namespace {

using testing::ConsoleCapture;
using testing::MakeDirectory;
using testing::PathExists;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

RunSettings WithPrefix(std::string_view prefix, bool quiet = false) {
  RunSettings settings;
  settings.TempPrefix = prefix;
  settings.QuietMode = quiet;
  return settings;
}

// The prefix is joined as plain text with no separator: "X" gives XKORVADA.TXT, and "d:" gives
// d:KORVADA.TXT.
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
  // Gives the 83-character case below, this name plus "bcd", a file to match once its last three
  // characters are dropped.
  const std::string eighty(80, 'a');
  WriteFile(eighty, "x");
  // A search that runs in an existing directory and matches nothing means absent, as for
  // sub\missing.txt. With nodir\file.txt the directory itself is missing, which is a different
  // error, so the answer is true.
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
  // Files in `present` must be gone afterwards; those in `kept` have similar names and must
  // survive.
  struct Case {
    std::string prefix;
    bool quiet;
    std::vector<std::string> present;
    std::vector<std::string> kept;
  };
  // Several cases leave out some or all work files, so a missing one must not count as an error.
  // Under "c:" the files are written without the drive and must still be deleted, so c: stands for
  // the current directory here.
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
    // The message depends only on quiet mode: it is expected even in the case where there is
    // nothing to delete.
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
  // A directory cannot be deleted as a file, so the second of the three deletions fails. That
  // shows the order: KEYWORDS.TXT is already gone and KORVADA.TXT is not yet touched.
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
  EXPECT_EQ(console.text(), "Erasing temporary files\n");
  EXPECT_FALSE(PathExists("KEYWORDS.TXT"));
  EXPECT_TRUE(PathExists("KEYWORDS.SRT"));
  EXPECT_TRUE(PathExists("KORVADA.TXT"));
}

// An absent file is passed over, but an absent drive is an error, raised at KEYWORDS.TXT before
// the other names are tried.
TEST(EraseWorkFiles, MissingDriveFailsOnTheFirstFile) {
  ScopedTempDir dir;
  try {
    EraseWorkFiles(WithPrefix("d:", true));
    ADD_FAILURE() << "deleting on drive d: succeeded";
  } catch (const dos::RunTimeError& error) {
    EXPECT_EQ(error.code(), 15);
    EXPECT_EQ(error.operation(), dos::Operation::kDeleting);
    EXPECT_EQ(error.name(), "d:KEYWORDS.TXT");
  }
}

TEST(LockNamedFile, TakesTheDosNameAndRefusesWhatTheWorkFileWriterRefuses) {
  ScopedTempDir dir;
  WriteFile("KORVADA.TXT", "text\r\n");
  {
    NamedLock first = LockNamedFile("korvada.txt");
    EXPECT_EQ(first.error, dos::DosError::kNone);
    // `first` has to stay alive here. The same process asks again under another spelling of the
    // name and is still refused, with its own pid reported as the holder.
    const NamedLock second = LockNamedFile("KORVADA.TXT");
    EXPECT_EQ(second.error, dos::DosError::kAccessDenied);
    EXPECT_TRUE(second.held_elsewhere);
    EXPECT_EQ(second.holder, getpid());
  }
  // Taking the lock must neither truncate nor rewrite the file.
  EXPECT_EQ(ReadFile("KORVADA.TXT"), "text\r\n");

  MakeDirectory("SUB");
  ASSERT_EQ(symlink("elsewhere", "LINK.TXT"), 0);
  ASSERT_EQ(mkfifo("FIFO.TXT", 0666), 0);
  const std::pair<const char*, dos::DosError> cases[] = {
      {"LINK.TXT", dos::DosError::kAccessDenied},
      {"FIFO.TXT", dos::DosError::kAccessDenied},
      {"SUB", dos::DosError::kAccessDenied},
      {"NONE/K.TXT", dos::DosError::kPathNotFound},
      {"d:K.TXT", dos::DosError::kInvalidDrive},
  };
  for (const auto& [name, error] : cases) {
    const NamedLock lock = LockNamedFile(name);
    EXPECT_EQ(lock.error, error) << name;
    // kAccessDenied alone does not tell a locked file from one of the wrong kind; held_elsewhere
    // does.
    EXPECT_FALSE(lock.held_elsewhere) << name;
  }
  EXPECT_FALSE(PathExists("elsewhere"));  // nothing created through it
}

}  // namespace
}  // namespace korvada
