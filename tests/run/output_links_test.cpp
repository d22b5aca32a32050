// Whole runs of the built binary whose output name is a symbolic link that
// someone else planted, or that leads where the run must not write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "test_support.h"
#include "whole_run_fixture.h"

namespace korvada {
namespace {

using testing::DirectoryEntries;
using testing::ExpectedDatabase;
using testing::MakeBulletins;
using testing::MakeDirectory;
using testing::PathExists;
using testing::ReadFile;
using testing::RunBinaryWithErrors;
using testing::ScopedTempDir;
using testing::WriteFile;

const std::string kOldDatabase = "old database\r\n";
const std::string kRun = "-q -o -d65535 ARRLDXB OPDX ";
// The test that uses it runs as root, so a link given to this user is another's.
constexpr uid_t kOtherUser = 65534;

// readlink writes no closing zero, so the returned length bounds the text. An empty result means
// that the path is missing or is no link.
std::string LinkText(const std::string& path) {
  char text[256];
  const ssize_t length = readlink(path.c_str(), text, sizeof text);
  return length < 0 ? std::string() : std::string(text, length);
}

// The part after the second colon is there only when a reason is given: Refusal("OUT.FUL", "Is a
// directory") ends in "creating OUT.FUL: Is a directory".
std::string Refusal(const std::string& output, const std::string& why = "") {
  return "korvada: error 5 (File access denied) while creating " + output +
         (why.empty() ? "" : ": " + why) + "\n";
}

// In a directory that is sticky and writable by others, a link is followed only if it belongs to
// the run's user or to the directory's owner. Elsewhere its owner does not matter.
TEST(KorvadaBinary, ALinkPlantedInASharedDirectoryIsFollowedOnlyForItsOwners) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to own links as another";
  ScopedTempDir dir;
  MakeBulletins();
  struct Case {
    const char* what;
    mode_t directory_mode;
    uid_t directory_owner;
    uid_t link_owner;
    bool chained;  // reached through the run's own link beside the bulletins
    bool followed;
  };
  // 01777 is sticky and writable by all. 0777 lacks the sticky bit and 01775 the write bit for
  // others, so in those rows even another's link is followed. The first and third rows differ only
  // in the directory's owner, and that alone turns the refusal round.
  const Case cases[] = {
      {"another's, in root's sticky shared directory", 01777, 0, kOtherUser,
       false, false},
      {"the second of a chain", 01777, 0, kOtherUser, true, false},
      {"the directory owner's", 01777, kOtherUser, kOtherUser, false, true},
      {"the run's own", 01777, kOtherUser, 0, false, true},
      {"another's, not sticky", 0777, 0, kOtherUser, false, true},
      {"another's, sticky but not writable by others", 01775, 0, kOtherUser,
       false, true},
  };
  for (const Case& c : cases) {
    WriteFile("precious.ful", kOldDatabase);
    MakeDirectory("shared");
    ASSERT_EQ(chmod("shared", c.directory_mode), 0);
    ASSERT_EQ(chown("shared", c.directory_owner, 0), 0);
    ASSERT_EQ(symlink("../precious.ful", "shared/OUT.FUL"), 0);
    // lchown changes the link itself; chown would follow it and give away precious.ful.
    ASSERT_EQ(lchown("shared/OUT.FUL", c.link_owner, 0), 0);
    std::string output = "shared/OUT.FUL";
    if (c.chained) {
      // Root's own link outside the shared directory would pass by itself. The refusal shows that
      // every step of the chain is checked, not just the name given.
      ASSERT_EQ(symlink("shared/OUT.FUL", "MINE.FUL"), 0);
      output = "MINE.FUL";
    }

    std::string error;
    const int status = RunBinaryWithErrors(kRun + output, &error);
    if (c.followed) {
      EXPECT_EQ(status, 0) << c.what << ": " << error;
      EXPECT_EQ(error, "") << c.what;
      EXPECT_EQ(ReadFile("precious.ful"), ExpectedDatabase()) << c.what;
    } else {
      EXPECT_EQ(status, 5) << c.what;
      // The message names the output as it was given, MINE.FUL for the chain, and not the link
      // that was refused.
      EXPECT_EQ(error, Refusal(output)) << c.what;
      EXPECT_EQ(ReadFile("precious.ful"), kOldDatabase) << c.what;
    }
    // The links stay, and no unfinished file is left anywhere.
    EXPECT_EQ(LinkText("shared/OUT.FUL"), "../precious.ful") << c.what;
    EXPECT_EQ(DirectoryEntries("shared"), std::set<std::string>{"OUT.FUL"})
        << c.what;
    std::set<std::string> expected = {"ARRLDXB", "opdx", "shared",
                                      "precious.ful"};
    if (c.chained) expected.insert("MINE.FUL");
    EXPECT_EQ(DirectoryEntries(), expected) << c.what;

    // In the cases without a chain MINE.FUL does not exist and this fails without effect. The
    // shared directory goes too, since the next case sets another mode and owner.
    unlink("MINE.FUL");
    unlink("shared/OUT.FUL");
    rmdir("shared");
  }
}

// Writing the database through such a link would hit a file the run uses for its own work. The
// loops try each work file in both places, existing or not, directly and over a second link: 2 * 3
// * 2 * 2 = 24 runs.
TEST(KorvadaBinary, AnOutputLinkThatReachesAWorkFileIsRefused) {
  ScopedTempDir dir;
  MakeBulletins();
  MakeDirectory("w");
  const std::string kWorkText = "the work file\r\n";
  for (const std::string prefix : {"", "w/"}) {
    for (const std::string fixed :
         {"KORVADA.TXT", "KEYWORDS.TXT", "KEYWORDS.SRT"}) {
      for (const bool exists : {false, true}) {
        for (const bool chained : {false, true}) {
          const std::string work = prefix + fixed;
          const std::string what = work + (exists ? " existing" : " dangling") +
                                   (chained ? " through a chain" : "");
          if (exists) WriteFile(work, kWorkText);
          // With a chain OUT.FUL leads to HOP.LNK and that to the work file, so comparing only the
          // first link's text with the work names would miss it.
          const std::string first_text = chained ? "HOP.LNK" : work;
          ASSERT_EQ(symlink(first_text.c_str(), "OUT.FUL"), 0);
          if (chained) {
            ASSERT_EQ(symlink(work.c_str(), "HOP.LNK"), 0);
          }
          // The work place moves along with the target: for "w/" the run gets -vw/, so
          // w/KORVADA.TXT really is its work file.
          const std::string options = prefix.empty() ? "" : "-v" + prefix + " ";

          std::string error;
          EXPECT_EQ(RunBinaryWithErrors(options + kRun + "OUT.FUL", &error), 5)
              << what;
          EXPECT_EQ(error, Refusal("OUT.FUL")) << what;
          // Refused before any file, the lock's included, was made.
          std::set<std::string> here = {"ARRLDXB", "opdx", "w", "OUT.FUL"};
          if (chained) here.insert("HOP.LNK");
          std::set<std::string> in_w;
          // The conditional yields one of the two sets itself, not a copy, so the name is added to
          // the listing of the directory that holds the file.
          if (exists) (prefix.empty() ? here : in_w).insert(fixed);
          EXPECT_EQ(DirectoryEntries(), here) << what;
          EXPECT_EQ(DirectoryEntries("w"), in_w) << what;
          if (exists) {
            EXPECT_EQ(ReadFile(work), kWorkText) << what;
          }
          EXPECT_EQ(LinkText("OUT.FUL"), first_text) << what;

          // A name left over would make the next symlink fail or turn a dangling case into an
          // existing one. Names this round did not make are not there to remove, which is ignored.
          unlink("OUT.FUL");
          unlink("HOP.LNK");
          unlink(work.c_str());
        }
      }
    }
  }
}

// The slash at the end of the link's text decides, not what is there: S/db/ does not exist, S/ is
// a directory and S/file/ is a regular file, yet all three get the same refusal before any work
// file is made.
TEST(KorvadaBinary, AnOutputLinkThatNamesADirectoryIsRefused) {
  ScopedTempDir dir;
  MakeBulletins();
  WriteFile("S/file", kOldDatabase);
  for (const std::string text : {"S/db/", "S/", "S/file/"}) {
    ASSERT_EQ(symlink(text.c_str(), "OUT.FUL"), 0);
    std::string error;
    EXPECT_EQ(RunBinaryWithErrors(kRun + "OUT.FUL", &error), 5) << text;
    EXPECT_EQ(error, Refusal("OUT.FUL", "Is a directory")) << text;
    EXPECT_EQ(DirectoryEntries("S"), std::set<std::string>{"file"}) << text;
    EXPECT_EQ(ReadFile("S/file"), kOldDatabase) << text;
    EXPECT_FALSE(PathExists("KORVADA.TXT")) << text;
    unlink("OUT.FUL");
  }
}

}  // namespace
}  // namespace korvada
