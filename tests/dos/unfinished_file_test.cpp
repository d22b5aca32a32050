/*
 * Checks the names given to unfinished files (a dot, the final name, the process id, a number and
 * .new) and the clearing away of those that ended processes left behind. The tests plant files
 * under such names, replace an output through DosTextWriter, and compare what remains in the
 * directory. A file may go only if its name fits the form exactly and cannot belong to work still
 * under way.
 */
#include "dos/unfinished_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "dos/text_writer.h"
#include "test_support.h"

namespace korvada::dos {
namespace {

using korvada::testing::DirectoryEntries;
using korvada::testing::MakeDirectory;
using korvada::testing::ReadFile;
using korvada::testing::ScopedTempDir;
using korvada::testing::WriteFile;

// The id of a process that has ended and been reaped.
pid_t DeadProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  // An ended child keeps its id until it is waited for; without this the id would still name a
  // process.
  waitpid(child, &status, 0);
  return child;
}

TEST(UnfinishedFile, NameIsHiddenBesideTheFinalName) {
  const std::string pid = std::to_string(getpid());
  const std::string first = UnfinishedNameFor("db/Out.Ful");
  const std::string second = UnfinishedNameFor("Out.Ful");
  ASSERT_EQ(first.rfind("db/.Out.Ful." + pid + ".", 0), 0u) << first;
  ASSERT_EQ(second.rfind(".Out.Ful." + pid + ".", 0), 0u) << second;
  EXPECT_TRUE(first.ends_with(".new")) << first;
  // Dropping the 3 characters of db/ leaves names that agree up to the number, so only that can
  // differ.
  EXPECT_NE(first.substr(3), second) << "each name is used once";
}

TEST(UnfinishedFile, ReplacingRemovesOnlyWhatDeadProcessesLeft) {
  ScopedTempDir dir;
  const std::string dead = std::to_string(DeadProcess());
  const std::string alive = std::to_string(getppid());
  const std::string self = std::to_string(getpid());
  // A name this process has handed out is its own.
  const std::string own = UnfinishedNameFor("OUT.FUL");
  const std::set<std::string> stale = {
      ".OUT.FUL." + dead + ".0.new",
      ".out.ful." + dead + ".17.new",  // names compare case-blind
      // Left by an earlier process that had this one's id.
      ".OUT.FUL." + self + ".4000000000.new",
  };
  // The first two belong to a running process and to this one. The others, OUT.FUL aside, each
  // miss in one point: another final name, no number, a letter, a sign, a leading zero, id 0, a
  // suffix or no leading dot.
  const std::set<std::string> kept = {
      ".OUT.FUL." + alive + ".0.new",    own,
      ".OTHER.FUL." + dead + ".0.new",   ".OUT.FUL." + dead + ".new",
      ".OUT.FUL." + dead + ".x.new",     ".OUT.FUL.0" + dead + ".0.new",
      ".OUT.FUL.+" + dead + ".0.new",    ".OUT.FUL.0.0.new",
      ".OUT.FUL." + dead + ".0.new.bak", "OUT.FUL." + dead + ".0.new",
      ".OUT.FUL." + dead + ".00.new",    "OUT.FUL",
  };
  for (const std::string& name : stale) WriteFile(name, "half\r\n");
  for (const std::string& name : kept) WriteFile(name, "keep\r\n");
  MakeDirectory(".OUT.FUL." + dead + ".1.new");  // not a file

  DosTextWriter writer("OUT.FUL", DosTextWriter::Mode::kReplace);
  writer.WriteLine("new");
  writer.Close();

  std::set<std::string> expected = kept;
  expected.insert(".OUT.FUL." + dead + ".1.new");
  EXPECT_EQ(DirectoryEntries(), expected);
  EXPECT_EQ(ReadFile("OUT.FUL"), "new\r\n");
}

TEST(UnfinishedFile, OnlyTheOutputsOwnDirectoryIsCleaned) {
  ScopedTempDir dir;
  const std::string stale =
      ".OUT.FUL." + std::to_string(DeadProcess()) + ".0.new";
  WriteFile(stale, "half\r\n");
  WriteFile("db/" + stale, "half\r\n");
  DosTextWriter writer("DB\\OUT.FUL", DosTextWriter::Mode::kReplace);
  // No line is written, yet the empty output is created and the clearing still runs.
  writer.Close();
  EXPECT_EQ(DirectoryEntries("db"), std::set<std::string>{"OUT.FUL"});
  EXPECT_EQ(DirectoryEntries(), (std::set<std::string>{"db", stale}));
}

}  // namespace
}  // namespace korvada::dos
