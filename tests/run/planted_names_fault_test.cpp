// The planted-link rule and the open of a listed bulletin, shown without
// root: the fault seam pretends a link's owner, or swaps an entry at the
// moment it is opened.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "dos/dir_search.h"
#include "dos/dos_error.h"
#include "dos/text_reader.h"
#include "fault_support.h"
#include "host/fault_seam.h"
#include "host/file_identity.h"
#include "listed_files.h"
#include "run/run_driver.h"
#include "test_support.h"
#include "whole_run_fixture.h"

namespace korvada {
namespace {

using host::HostCall;
using host::KindBit;
using testing::ConsoleCapture;
using testing::DisarmAtEnd;
using testing::ExpectedDatabase;
using testing::ListedFileNamed;
using testing::LocalTime;
using testing::MakeBulletins;
using testing::MakeDirectory;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::SetModificationTime;
using testing::WriteFile;

const std::string kSecret = "secret title\r\nQ8SECRET is hidden here.\r\n";
const dos::ArgumentList kRun = {"-q",      "-o",   "-d65535",
                                "ARRLDXB", "OPDX", "KORVADA.FUL"};
constexpr std::int64_t kMemory = 1 << 20;

// Runs the tool inside the test's process, since what the fault seam pretends holds only there.
// The capture lasts until the run has returned.
int RunQuietly() {
  ConsoleCapture console;
  return RunMain(kRun, kMemory);
}

// The reference is a run in which the same text lies in the directory as a regular file. A link
// that is followed must give exactly that database, a refused one the database without it.
TEST(PlantedNamesFault, ALinkAnotherUserOwnsInASharedDirectoryIsNoBulletin) {
  const DisarmAtEnd disarm;
  std::string with_secret;
  {
    ScopedTempDir dir;
    MakeBulletins();
    WriteFile("ARRLDXB/LINK.TXT", kSecret);
    // The same name and date as the linked file gets below, so the runs differ only in how the
    // text is reached.
    SetModificationTime("ARRLDXB/LINK.TXT", LocalTime(2024, 3, 13));
    ASSERT_EQ(RunQuietly(), 0);
    with_secret = ReadFile("KORVADA.FUL");
    // If the extra text made no difference, the comparisons below could not tell a followed link
    // from a refused one.
    ASSERT_NE(with_secret, ExpectedDatabase());
  }
  struct Case {
    const char* what;
    mode_t directory_mode;
    bool planted;  // the link seems to be another user's
    bool followed;
  };
  const Case cases[] = {
      {"another user's link, shared directory", 01777, true, false},
      {"the run's own link, shared directory", 01777, false, true},
      {"another user's link, directory not sticky", 0777, true, true},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    MakeBulletins();
    WriteFile("secret", kSecret);
    SetModificationTime("secret", LocalTime(2024, 3, 13));
    ASSERT_EQ(symlink("../secret", "ARRLDXB/LINK.TXT"), 0);
    ASSERT_EQ(chmod("ARRLDXB", c.directory_mode), 0);
    // Neither the run's effective user nor the directory's owner.
    host::PretendLinkOwner(c.planted ? std::int64_t{geteuid()} + 1 : -1);
    EXPECT_EQ(RunQuietly(), 0) << c.what;
    // -1 ends the pretence, so it does not reach into the next case.
    host::PretendLinkOwner(-1);
    EXPECT_EQ(ReadFile("KORVADA.FUL"),
              c.followed ? with_secret : ExpectedDatabase())
        << c.what;
  }
}

// What the signal handler renames onto the listed entry.
char swap_from[256];
char swap_to[256];
// A handler gets no arguments of the test's, so the names wait in plain arrays filled beforehand.
// POSIX allows rename in a handler, and it replaces the listed name in one step. In the case that
// swaps nothing D/new is missing, so the rename fails and the bulletin stays.
extern "C" void SwapEntry(int) { rename(swap_from, swap_to); }

// The run's own file and a link must read as an empty bulletin without an error, while a FIFO is
// refused with error 5.
TEST(ListedBulletin, WhatIsSwappedInAfterTheListingIsNotTheEntryListed) {
  // Between the listing and the open, another process puts something else
  // at the listed name: the run's own file, a link, or a FIFO.
  ScopedTempDir dir;
  const DisarmAtEnd disarm;
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
  const testing::HangGuard guard;
  struct sigaction action {};
  action.sa_handler = SwapEntry;
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  WriteFile("OWN.FUL", "own title\r\nQ7OWN is the run's own.\r\n");
  WriteFile("secret", kSecret);
  struct stat own_info;
  ASSERT_EQ(stat("OWN.FUL", &own_info), 0);
  // Device and inode number identify the file whatever its name, so the hard link made below is
  // still recognised as the run's own.
  const std::vector<host::FileIdentity> own = {
      {static_cast<std::uint64_t>(own_info.st_dev),
       static_cast<std::uint64_t>(own_info.st_ino)}};
  enum class Swapped { kNothing, kOwnFile, kLink, kFifo };
  struct Case {
    const char* what;
    Swapped swapped;
  };
  const Case cases[] = {
      {"nothing", Swapped::kNothing},
      {"the run's own file", Swapped::kOwnFile},
      {"a link", Swapped::kLink},
      {"a FIFO", Swapped::kFifo},
  };
  const std::string bulletin = "bulletin\r\nQ1AB is on.\r\n";
  for (const Case& c : cases) {
    MakeDirectory("D");
    WriteFile("D/B.TXT", bulletin);
    switch (c.swapped) {
      case Swapped::kNothing:
        break;
      case Swapped::kOwnFile:
        ASSERT_EQ(link("OWN.FUL", "D/new"), 0);
        break;
      case Swapped::kLink:
        ASSERT_EQ(symlink("../secret", "D/new"), 0);
        break;
      case Swapped::kFifo:
        ASSERT_EQ(mkfifo("D/new", 0644), 0);
        break;
    }
    std::strcpy(swap_from, "D/new");
    std::strcpy(swap_to, "D/B.TXT");
    // Taken while the regular bulletin is still in place. The swap comes later, just before the
    // reader's open.
    const dos::ListedFile file = ListedFileNamed("D\\B.TXT");
    ASSERT_FALSE(file.through_link);
    // The first open from here on is the bulletin's.
    host::ArmSignal(1, SIGUSR1, KindBit(HostCall::kOpen),
                    host::SignalMoment::kBeforeCall);
    std::string text;
    int error = 0;
    try {
      dos::DosTextReader reader(file, own);
      while (!reader.AtEnd()) {
        // The bar marks each line's end, so the expected text also shows how the lines were
        // divided.
        reader.AppendLine(text, 80);
        text += "|";
      }
    } catch (const dos::RunTimeError& failure) {
      error = failure.code();
    }
    // Without this, a reader that never opened the file would pass the cases that expect an empty
    // text.
    EXPECT_TRUE(host::FaultDelivered()) << c.what;
    host::DisarmFault();
    switch (c.swapped) {
      case Swapped::kNothing:
        EXPECT_EQ(text, "bulletin|Q1AB is on.|") << c.what;
        EXPECT_EQ(error, 0) << c.what;
        break;
      case Swapped::kOwnFile:
      case Swapped::kLink:
        EXPECT_EQ(text, "") << c.what;
        EXPECT_EQ(error, 0) << c.what;
        break;
      case Swapped::kFifo:
        EXPECT_EQ(error, 5) << c.what;
        break;
    }
    // A swap that took place has already used up D/new, so this call may find nothing. rmdir needs
    // the directory empty.
    unlink("D/new");
    unlink("D/B.TXT");
    rmdir("D");
  }
  sigaction(SIGUSR1, &previous, nullptr);
}

}  // namespace
}  // namespace korvada
