// The shared-directory rule for output links, run in the process with the
// seam pretending that the run's effective user is another, so that a link
// the test made counts as another user's, also where the suite is not root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "fault_support.h"
#include "host/fault_seam.h"
#include "run/run_driver.h"
#include "test_support.h"
#include "whole_run_fixture.h"

namespace korvada {
namespace {

using testing::ConsoleCapture;
using testing::DirectoryEntries;
using testing::DisarmAtEnd;
using testing::ExpectedDatabase;
using testing::MakeBulletins;
using testing::MakeDirectory;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

const std::string kOldDatabase = "old database\r\n";
constexpr std::int64_t kMemory = 1 << 20;

bool IsShared(const struct stat& directory) {
  return S_ISDIR(directory.st_mode) && (directory.st_mode & S_ISVTX) != 0 &&
         (directory.st_mode & S_IWOTH) != 0;
}

// A sticky directory that others may write, owned by another user than
// the test's, so that the test's links in it are not the owner's: made
// here as root, otherwise the host's temporary directory when it is one.
std::string SharedDirectoryOfAnother() {
  if (geteuid() == 0) {
    MakeDirectory("shared");
    if (chmod("shared", 01777) != 0 || chown("shared", 65534, 65534) != 0) {
      return "";
    }
    return std::filesystem::absolute("shared").string();
  }
  const std::string temporary = std::filesystem::temp_directory_path();
  struct stat info;
  if (stat(temporary.c_str(), &info) != 0 || !IsShared(info) ||
      info.st_uid == geteuid()) {
    return "";
  }
  return temporary;
}

TEST(OutputLinkSeam, AnotherUsersLinkInASharedDirectoryIsRefused) {
  ScopedTempDir dir;
  const DisarmAtEnd disarm;
  MakeBulletins();
  const std::string shared = SharedDirectoryOfAnother();
  if (shared.empty()) {
    GTEST_SKIP() << "no sticky directory of another user to plant a link in";
  }
  WriteFile("precious.ful", kOldDatabase);
  const std::string target = dir.path() + "/precious.ful";
  const std::string link =
      shared + "/korvada-link-" + std::to_string(getpid()) + ".ful";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  struct stat planted;
  ASSERT_EQ(lstat(link.c_str(), &planted), 0);
  struct stat holder;
  ASSERT_EQ(stat(shared.c_str(), &holder), 0);
  uid_t other = 4242;
  while (other == planted.st_uid || other == holder.st_uid) ++other;
  const dos::ArgumentList arguments = {"-q",      "-o",   "-d65535",
                                       "ARRLDXB", "OPDX", link};
  const std::set<std::string> before = DirectoryEntries();

  host::PretendEffectiveUser(other);
  {
    ConsoleCapture console;
    EXPECT_EQ(RunMain(arguments, kMemory), 5);
    EXPECT_NE(console.text().find("While creating " + link), std::string::npos)
        << console.text();
  }
  EXPECT_EQ(ReadFile("precious.ful"), kOldDatabase);
  EXPECT_EQ(DirectoryEntries(), before);  // no unfinished file, no work file
  ASSERT_EQ(lstat(link.c_str(), &planted), 0);
  EXPECT_TRUE(S_ISLNK(planted.st_mode));

  // The same link is the run's own when its user is the link's owner.
  host::DisarmFault();
  {
    ConsoleCapture console;
    EXPECT_EQ(RunMain(arguments, kMemory), 0) << console.text();
  }
  EXPECT_EQ(ReadFile("precious.ful"), ExpectedDatabase());
  EXPECT_EQ(DirectoryEntries(), before);
  unlink(link.c_str());
}

}  // namespace
}  // namespace korvada
