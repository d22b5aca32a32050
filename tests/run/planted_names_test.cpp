// Whole runs of the built binary over bulletin directories where another
// user planted names and links: a bulletin is only ever the entry that its
// search listed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "whole_run_fixture.h"

namespace korvada {
namespace {

using testing::ExpectedDatabase;
using testing::LocalTime;
using testing::MakeBulletins;
using testing::MakeDirectory;
using testing::ReadFile;
using testing::RunBinaryWithErrors;
using testing::ScopedTempDir;
using testing::SetModificationTime;
using testing::WriteFile;

// An old database whose lines would be keywords if it were read back.
const std::string kOldDatabase = "old database\r\nQ7OLD was here.\r\n";
// What no bulletin directory holds: readable by root alone.
const std::string kSecret = "secret title\r\nQ8SECRET is hidden here.\r\n";
const std::string kRun = "-d65535 ARRLDXB OPDX KORVADA.FUL";

void MakeTree() {
  MakeBulletins();
  WriteFile("KORVADA.FUL", kOldDatabase);
  WriteFile("secret", kSecret);
  ASSERT_EQ(chmod("secret", 0600), 0);
}

TEST(PlantedNames, ANameHoldingABackslashIsNeverABulletin) {
  // Each name, read as a DOS path, leads somewhere else: outside every
  // search directory, to the run's own output, into a subdirectory, or
  // nowhere. Any user may make them in a shared directory.
  struct Planted {
    const char* name;
    std::vector<const char*> directories;  // made in ARRLDXB first
    const char* reached;                   // what the DOS path reaches
  };
  const Planted planted[] = {
      {"X\\..\\..\\secret", {"X"}, nullptr},
      {"X\\..\\..\\KORVADA.FUL", {"X"}, nullptr},
      {"sub\\X.TXT", {"sub"}, "ARRLDXB/sub/X.TXT"},
      {"NO\\WHERE.TXT", {}, nullptr},
  };
  for (const Planted& p : planted) {
    ScopedTempDir dir;
    MakeTree();
    for (const char* sub : p.directories) {
      MakeDirectory(std::string("ARRLDXB/") + sub);
    }
    if (p.reached != nullptr) WriteFile(p.reached, kSecret);
    const std::string name = std::string("ARRLDXB/") + p.name;
    WriteFile(name, "planted\r\nQ9PLANT is planted.\r\n");
    SetModificationTime(name, LocalTime(2024, 3, 13));
    std::string output;
    std::string error;
    EXPECT_EQ(RunBinaryWithErrors("-o " + kRun, &error, &output), 0) << p.name;
    EXPECT_EQ(error, "") << p.name;
    EXPECT_EQ(ReadFile("KORVADA.FUL"), ExpectedDatabase()) << p.name;
    for (const char* shown : {"Q9PLANT", "Q8SECRET", "Q7OLD", p.name}) {
      EXPECT_EQ(output.find(shown), std::string::npos)
          << p.name << " " << shown;
    }
    // Nor is it a newer file for the up-to-date test.
    SetModificationTime(name, std::time(nullptr) + 3600);
    EXPECT_EQ(RunBinaryWithErrors(kRun, &error, &output), 0) << p.name;
    EXPECT_NE(output.find("younger than all other specified files"),
              std::string::npos)
        << p.name << "\n"
        << output;
  }
}

TEST(PlantedNames, AnotherUsersLinkInASharedDirectoryIsNeverABulletin) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link away";
  // The database as it is when the secret is a bulletin of ARRLDXB.
  std::string with_secret;
  {
    ScopedTempDir dir;
    MakeTree();
    WriteFile("ARRLDXB/LINK.TXT", kSecret);
    SetModificationTime("ARRLDXB/LINK.TXT", LocalTime(2024, 3, 13));
    std::string output;
    std::string error;
    ASSERT_EQ(RunBinaryWithErrors("-q -o " + kRun, &error, &output), 0)
        << error;
    with_secret = ReadFile("KORVADA.FUL");
    ASSERT_NE(with_secret, ExpectedDatabase());
  }
  // A link is refused only in a directory that is sticky and writable by
  // others, and only when neither the run nor the directory's owner owns it.
  struct Case {
    const char* what;
    mode_t directory_mode;
    uid_t directory_owner;
    uid_t link_owner;
    bool followed;
  };
  const Case cases[] = {
      {"another user's link, shared directory", 01777, 0, 65534, false},
      {"the run's own link, shared directory", 01777, 0, 0, true},
      {"the directory owner's link", 01777, 65534, 65534, true},
      {"another user's link, directory not sticky", 0777, 0, 65534, true},
      {"another user's link, directory sticky only", 01755, 0, 65534, true},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    MakeTree();
    SetModificationTime("secret", LocalTime(2024, 3, 13));
    ASSERT_EQ(symlink("../secret", "ARRLDXB/LINK.TXT"), 0);
    ASSERT_EQ(lchown("ARRLDXB/LINK.TXT", c.link_owner, c.link_owner), 0);
    ASSERT_EQ(chown("ARRLDXB", c.directory_owner, c.directory_owner), 0);
    ASSERT_EQ(chmod("ARRLDXB", c.directory_mode), 0);
    std::string output;
    std::string error;
    EXPECT_EQ(RunBinaryWithErrors("-q -o " + kRun, &error, &output), 0)
        << c.what;
    EXPECT_EQ(error, "") << c.what;
    EXPECT_EQ(ReadFile("KORVADA.FUL"),
              c.followed ? with_secret : ExpectedDatabase())
        << c.what;
  }
}

}  // namespace
}  // namespace korvada
