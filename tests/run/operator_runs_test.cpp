// Whole runs of the built binary the way an operator's mistakes and a
// scheduler's overlaps make them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>

#include "test_support.h"
#include "whole_run_fixture.h"

namespace korvada {
namespace {

using testing::DirectoryEntries;
using testing::ExpectedDatabase;
using testing::kAfterNormalRun;
using testing::MakeBulletins;
using testing::MakeDirectory;
using testing::PathExists;
using testing::ReadFile;
using testing::RunBinary;
using testing::RunBinaryWithErrors;
using testing::ScopedTempDir;
using testing::WriteFile;

// Put at an output's name before a run. Finding it there unchanged afterwards shows that a refused
// run left the output alone.
const std::string kOldDatabase = "old database\r\n";
// The output's name is appended, hence the space at the end. With -o the run builds even when the
// output is newer than the bulletins; a test of the up-to-date check leaves it out.
const std::string kRun = "-q -o -d65535 ARRLDXB OPDX ";

// Another run holding the work-file place: a child that locks KORVADA.TXT
// the way the tool does and waits to be killed.
class LockHolder {
 public:
  // Returns only once the lock is held: the child writes one byte after flock succeeds, and the
  // parent's read blocks until that byte comes. A child that fails exits without writing, the read
  // then meets the end of the pipe, and pid() is -1.
  explicit LockHolder(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // Opened in the child, so that the lock belongs to a descriptor the parent never had and
      // goes when the child does. There is no O_TRUNC: the text already in the file has to survive
      // for the test to compare it.
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
      if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
      if (write(ready[1], "x", 1) != 1) _exit(1);
      // The open descriptor is what keeps the lock. pause returns after a handled signal, hence
      // the loop.
      for (;;) pause();
    }
    char byte;
    // Must come before the read. While the parent still held a write end, a child that died
    // without writing would leave the read waiting forever.
    close(ready[1]);
    if (read(ready[0], &byte, 1) != 1) pid_ = -1;
    close(ready[0]);
  }
  // Ends the child also when a failed ASSERT leaves the test early.
  ~LockHolder() { Kill(); }
  pid_t pid() const { return pid_; }
  // Waits for the child as well as killing it, so its descriptors are closed and the lock is free
  // when this returns. Setting -1 makes the destructor's call after an explicit one do nothing,
  // and the check keeps -1 from kill, where it would mean every process the caller may signal.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// Follows one lock through three stages: a run that needs the locked work file is refused, runs
// that don't need it succeed meanwhile, and the refused command succeeds once the holder is dead.
TEST(KorvadaBinary, ARunWaitsForNoOtherButRefusesItsWorkPlace) {
  ScopedTempDir dir;
  MakeBulletins();
  WriteFile("KORVADA.FUL", kOldDatabase);
  const std::string other_text = "the other run's text\r\n";
  WriteFile("KORVADA.TXT", other_text);
  LockHolder holder("KORVADA.TXT");
  ASSERT_GT(holder.pid(), 0);

  std::string error;
  std::string output;
  // The exit status is the number of the error in the message, here 5. The report on standard
  // output is expected although kRun has -q.
  EXPECT_EQ(RunBinaryWithErrors(kRun + "KORVADA.FUL", &error, &output), 5);
  // The first line names the process that holds the lock, so the run has to find out the holder's
  // number; the second is the usual error line.
  EXPECT_EQ(error, "korvada: KORVADA.TXT is in use by another run (process " +
                       std::to_string(holder.pid()) +
                       ")\n"
                       "korvada: error 5 (File access denied) while creating "
                       "KORVADA.TXT\n");
  EXPECT_NE(output.find("While creating KORVADA.TXT"), std::string::npos);
  // Refused before it changed anything.
  EXPECT_EQ(ReadFile("KORVADA.TXT"), other_text);
  EXPECT_EQ(ReadFile("KORVADA.FUL"), kOldDatabase);
  // KEYWORDS.TXT is absent as well: the run stopped at its first work file. The directory is opdx
  // on disk and OPDX in the arguments, so names are matched without regard to case.
  EXPECT_EQ(
      DirectoryEntries(),
      (std::set<std::string>{"ARRLDXB", "opdx", "KORVADA.FUL", "KORVADA.TXT"}));

  // A current output needs no work files, and another work place is free.
  EXPECT_EQ(RunBinaryWithErrors("-q -d65535 ARRLDXB OPDX KORVADA.FUL", &error),
            0);
  MakeDirectory("w");
  // With -vw/ the work files go into w, so this run never meets the lock on the KORVADA.TXT beside
  // the bulletins.
  EXPECT_EQ(RunBinaryWithErrors("-vw/ " + kRun + "OTHER.FUL", &error), 0)
      << error;
  EXPECT_EQ(ReadFile("OTHER.FUL"), ExpectedDatabase());

  // The lock dies with its holder.
  holder.Kill();
  // The other run's KORVADA.TXT is still there, but no longer locked. Its mere presence must not
  // stop the run, which takes the name over and removes the file at its end.
  EXPECT_EQ(RunBinaryWithErrors(kRun + "KORVADA.FUL", &error), 0) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(ReadFile("KORVADA.FUL"), ExpectedDatabase());
  EXPECT_FALSE(PathExists("KORVADA.TXT"));
}

// A missing search directory is only worth a warning while another one exists. With none left the
// run fails with error 3, which names the first directory given, and neither -q nor -o changes
// that.
TEST(KorvadaBinary, NoSearchDirectoryAtAllIsAnError) {
  ScopedTempDir dir;
  WriteFile("KORVADA.FUL", kOldDatabase);
  for (const std::string options : {"-q", "-q -o", ""}) {
    std::string error;
    std::string output;
    // The arguments pass through a shell, so the single quotes keep the backslash in gone\sub. The
    // messages show both names in upper case with a closing backslash.
    EXPECT_EQ(RunBinaryWithErrors(options + " nodir 'gone\\sub' KORVADA.FUL",
                                  &error, &output),
              3)
        << options;
    EXPECT_EQ(error,
              "korvada: warning: search directory NODIR\\ not found\n"
              "korvada: warning: search directory GONE\\SUB\\ not found\n"
              "korvada: error 3 (Path not found) while searching "
              "NODIR\\*.*\n")
        << options;
    EXPECT_NE(output.find("While searching NODIR\\*.*"), std::string::npos);
    EXPECT_EQ(ReadFile("KORVADA.FUL"), kOldDatabase) << options;
    EXPECT_EQ(DirectoryEntries(), std::set<std::string>{"KORVADA.FUL"});
  }
  // One directory that exists, even empty, is a run.
  MakeDirectory("empty");
  std::string error;
  // Since empty exists, nodir costs no more than its warning. The old text gives way to a database
  // without entries, compared whole.
  EXPECT_EQ(RunBinaryWithErrors("-q -o nodir empty KORVADA.FUL", &error), 0);
  EXPECT_EQ(ReadFile("KORVADA.FUL"), "INDEX\r\n\r\n&&\r\n");
}

// The search directory is the current one, so the work files and the output lie among the files
// being searched and the run has to tell them from bulletins.
TEST(KorvadaBinary, TheRunsOwnFilesAreNeverBulletins) {
  ScopedTempDir dir;
  WriteFile("A.TXT", "Title\r\nQ1AB is on the air\r\n");
  std::string error;
  std::string output;
  // Without -q the console names each bulletin it reads, followed by a colon. A.TXT must appear in
  // that form and the work files must not.
  EXPECT_EQ(RunBinaryWithErrors("-o -d65535 . OUT.FUL", &error, &output), 0)
      << error;
  EXPECT_NE(output.find(".\\A.TXT: "), std::string::npos) << output;
  EXPECT_EQ(output.find("KORVADA.TXT:"), std::string::npos) << output;
  EXPECT_EQ(output.find("KEYWORDS.TXT:"), std::string::npos) << output;
  const std::string first = ReadFile("OUT.FUL");
  // Kept beside the bulletins, also under a link, it is not read back.
  ASSERT_EQ(symlink("OUT.FUL", "LINK.FUL"), 0);
  // From here on OUT.FUL and its link exist when the run starts. If either were read as a
  // bulletin, the database would take in its own text and no longer equal the first one.
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(RunBinaryWithErrors("-q -o -d65535 . OUT.FUL", &error), 0)
        << error;
    EXPECT_EQ(ReadFile("OUT.FUL"), first) << run;
  }
  // Nor does a newer copy of itself make it out of date.
  EXPECT_EQ(RunBinaryWithErrors("-d65535 . out.ful", &error, &output), 0);
  EXPECT_NE(output.find("younger than all other specified files"),
            std::string::npos)
      << output;
}

// The link must survive while the file behind it gets the new text and keeps its mode, and its
// owner too when the suite is root. Replacing the file at the name as given would turn the link
// into a regular file.
TEST(KorvadaBinary, ALinkedOutputStaysALinkToTheNewDatabase) {
  ScopedTempDir dir;
  MakeBulletins();
  MakeDirectory("real");
  WriteFile("real/db.ful", kOldDatabase);
  // Differs from the 0644 a new file gets under the common umask 022, so a mode that was not
  // carried over would show.
  ASSERT_EQ(chmod("real/db.ful", 0640), 0);
  const bool root = geteuid() == 0;
  if (root) {
    // Only root may give a file away. The numbers need no matching accounts.
    ASSERT_EQ(chown("real/db.ful", 1234, 5678), 0);
  }
  ASSERT_EQ(symlink("real/db.ful", "KORVADA.FUL"), 0);
  // A link's text is resolved from the directory of the link: from real, ../nowhere/new.ful is
  // nowhere/new.ful. Only its directory is made, so the file is missing until the second run.
  ASSERT_EQ(symlink("../nowhere/new.ful", "real/dangling.ful"), 0);
  MakeDirectory("nowhere");
  std::string error;
  EXPECT_EQ(RunBinaryWithErrors(kRun + "KORVADA.FUL", &error), 0) << error;
  EXPECT_EQ(error, "");
  struct stat info;
  // lstat looks at the link itself, where stat would report on the file behind it.
  ASSERT_EQ(lstat("KORVADA.FUL", &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(ReadFile("real/db.ful"), ExpectedDatabase());
  ASSERT_EQ(stat("real/db.ful", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(info.st_uid, 1234u);
    EXPECT_EQ(info.st_gid, 5678u);
  }
  // The test made both names itself. A third would be an unfinished file the run left beside the
  // target.
  EXPECT_EQ(DirectoryEntries("real"),
            (std::set<std::string>{"db.ful", "dangling.ful"}));
  // A link that leads nowhere gets its file.
  EXPECT_EQ(RunBinaryWithErrors(kRun + "real/dangling.ful", &error), 0)
      << error;
  EXPECT_EQ(ReadFile("nowhere/new.ful"), ExpectedDatabase());
  ASSERT_EQ(lstat("real/dangling.ful", &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

// The run has user 65534 and the old output belongs to 1234. It may replace the file but not give
// the new one away, so it warns, still ends with 0 and leaves a complete database.
TEST(KorvadaBinary, SaysWhenTheOldOwnerCannotBeKept) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make another's file";
  if (system("command -v setpriv >/dev/null") != 0) {
    GTEST_SKIP() << "setpriv is not installed";
  }
  ScopedTempDir dir;
  MakeBulletins();
  WriteFile("KORVADA.FUL", kOldDatabase);
  ASSERT_EQ(chmod("KORVADA.FUL", 0666), 0);
  ASSERT_EQ(chown("KORVADA.FUL", 1234, 5678), 0);
  // User 65534 owns none of these directories, so the bits for others decide whether it can make
  // files here and list the bulletins.
  ASSERT_EQ(chmod(".", 0777), 0);
  ASSERT_EQ(chmod("ARRLDXB", 0777), 0);
  ASSERT_EQ(chmod("opdx", 0777), 0);
  // An emulator reads the binary as that user, who may not reach the
  // build folder: it gets a copy here.
  std::string binary = KORVADA_BINARY;
  if (testing::BinaryIsEmulated()) {
    binary = dir.path() + "/korvada.bin";
    WriteFile(binary, ReadFile(KORVADA_BINARY));
    ASSERT_EQ(chmod(binary.c_str(), 0755), 0);
  }
  // The redirections are carried out by the shell, which is still root, before setpriv changes the
  // user.
  const std::string command =
      "setpriv --reuid=65534 --regid=65534 --clear-groups -- " +
      testing::BinaryShellWords(binary) + " " + kRun +
      "KORVADA.FUL </dev/null >/dev/null 2>err.txt";
  const int status = std::system(command.c_str());
  const std::string error = ReadFile("err.txt");
  unlink("err.txt");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << error;
  EXPECT_EQ(error,
            "korvada: warning: could not keep the owner and group of "
            "KORVADA.FUL\n");
  EXPECT_EQ(ReadFile("KORVADA.FUL"), ExpectedDatabase());
  struct stat info;
  ASSERT_EQ(stat("KORVADA.FUL", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0666u);
  // Shows that the output is a new file put in the old one's place: rewriting the old one would
  // have left 1234 as its owner.
  EXPECT_EQ(info.st_uid, 65534u);
}

// Both work files are tried with a target that exists, which a write through the link would
// overwrite, and with a missing one, which it would create.
TEST(KorvadaBinary, NeverWritesThroughALinkAtAWorkFile) {
  ScopedTempDir dir;
  MakeBulletins();
  WriteFile("KORVADA.FUL", kOldDatabase);
  WriteFile("precious.txt", "keep me\r\n");
  for (const std::string target : {"precious.txt", "created-by-link.txt"}) {
    for (const std::string work : {"KORVADA.TXT", "KEYWORDS.TXT"}) {
      ASSERT_EQ(symlink(target.c_str(), work.c_str()), 0);
      std::string error;
      EXPECT_EQ(RunBinaryWithErrors(kRun + "KORVADA.FUL", &error), 5)
          << work << " " << target;
      EXPECT_EQ(error, "korvada: error 5 (File access denied) while creating " +
                           work + "\n")
          << work << " " << target;
      EXPECT_EQ(ReadFile("precious.txt"), "keep me\r\n");
      EXPECT_FALSE(PathExists("created-by-link.txt"));
      EXPECT_EQ(ReadFile("KORVADA.FUL"), kOldDatabase);
      // symlink fails on a name that exists, so both names must be free for the next round. When
      // the link was KORVADA.TXT itself, the second unlink finds nothing.
      unlink(work.c_str());
      unlink("KORVADA.TXT");  // made for the lock before KEYWORDS.TXT
    }
  }
}

// Each case pairs the arguments with the line expected after the program's name. The number in
// that line is also the expected exit status.
TEST(KorvadaBinary, EveryErrorIsOneLineOnStandardError) {
  ScopedTempDir dir;
  MakeBulletins();
  WriteFile("KORVADA.FUL", kOldDatabase);
  // A link to itself, which the host gives up on with "Too many levels of symbolic links".
  ASSERT_EQ(symlink("loop", "loop"), 0);
  const std::pair<std::string, std::string> cases[] = {
      // No host call failed: the line has no host message.
      {"-vd: " + kRun + "KORVADA.FUL",
       "error 15 (Invalid drive number) while creating d:KORVADA.TXT"},
      {kRun + "sub/dir/OUT.FUL",
       "error 3 (Path not found) while creating sub/dir/OUT.FUL: No such "
       "file or directory"},
      {kRun + "loop",
       "error 3 (Path not found) while creating loop: Too many levels of "
       "symbolic links"},
  };
  for (const auto& [arguments, line] : cases) {
    std::string error;
    std::string output;
    const int status = RunBinaryWithErrors(arguments, &error, &output);
    EXPECT_EQ(error, "korvada: " + line + "\n") << arguments;
    // Standard output keeps its report.
    EXPECT_NE(output.find("Reported by the KORVADA run-time error handler."),
              std::string::npos)
        << arguments;
    // "error " has six characters, so the number starts at index 6 and ends at the next space. In
    // "error 15 (Invalid" that space is at 8, which gives two characters, "15".
    EXPECT_EQ(std::to_string(status), line.substr(6, line.find(' ', 6) - 6));
  }
}

// Both names would put a control character into whatever repeats them, and the first even holds a
// line "&&", with which the empty database above ends. The run skips the files and still succeeds,
// with the same database as without them.
TEST(KorvadaBinary, ANameWithAControlCharacterIsNoBulletin) {
  ScopedTempDir dir;
  MakeBulletins();
  WriteFile("ARRLDXB/FORGED\r\n&&\r\nQ7XX.TXT", "T\r\nQ7XX here\r\n");
  WriteFile("ARRLDXB/TAB\tNAME.TXT", "T\r\nQ8XX here\r\n");
  std::string error;
  EXPECT_EQ(RunBinaryWithErrors(kRun + "KORVADA.FUL", &error), 0) << error;
  EXPECT_EQ(ReadFile("KORVADA.FUL"), ExpectedDatabase());
}

// Builds the same database twice in each mode, with threads and under limits that refuse them, and
// expects equal files, equal console text and no complaint. The limits count units of 1024 bytes:
// 2000000 for a stack against 1000000 for the whole address space.
TEST(KorvadaBinary, ThreadsThatCannotStartChangeNothing) {
  // qemu-user starts threads of its own, which these limits refuse too, and
  // the sanitizers' shadow memory does not fit in that address space.
  if (testing::BinaryIsEmulated()) {
    GTEST_SKIP() << "the emulator cannot start under these limits";
  }
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot start under these limits";
#endif
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer cannot start under these limits";
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
  GTEST_SKIP() << "ThreadSanitizer cannot start under these limits";
#endif
#endif
  // Each thread's stack is larger than the address space allowed: the host
  // refuses every thread, and the main thread does all the work.
  const std::string no_threads = "ulimit -v 1000000; ulimit -s 2000000";
  for (const std::string mode : {"-o", "-o -s", "-q -o", "-q -o -s"}) {
    ScopedTempDir dir;
    MakeBulletins();
    std::string with_threads;
    std::string without;
    ASSERT_EQ(RunBinary(mode + " -d65535 ARRLDXB OPDX ONE.FUL", &with_threads),
              0);
    // The shell handles the redirection inside the argument string, so err.txt gets whatever the
    // run says about threads that did not start.
    EXPECT_EQ(RunBinary(mode + " -d65535 ARRLDXB OPDX TWO.FUL 2>err.txt",
                        &without, no_threads),
              0)
        << mode;
    EXPECT_EQ(ReadFile("err.txt"), "") << mode;
    EXPECT_EQ(ReadFile("TWO.FUL"), ExpectedDatabase()) << mode;
    EXPECT_EQ(ReadFile("ONE.FUL"), ExpectedDatabase()) << mode;
    // The console differs only in the output's name.
    for (size_t at; (at = with_threads.find("ONE.FUL")) != std::string::npos;) {
      // Both names have seven characters. Each replacement removes one "ONE.FUL", so the search
      // comes to an end.
      with_threads.replace(at, 7, "TWO.FUL");
    }
    EXPECT_EQ(without, with_threads) << mode;
  }
}

// The path has 28 + 51 + 12 = 91 characters. The file must be made at that place, and the console
// must show the name uncut, with the line's end right after it.
TEST(KorvadaBinary, ALongOutputNameIsKeptWhole) {
  ScopedTempDir dir;
  MakeBulletins();
  std::string path = "a-directory-with-a-long-name";
  MakeDirectory(path);
  path += "/and-another-one-below-it-to-pass-eighty-characters";
  MakeDirectory(path);
  const std::string output = path + "/KORVADA.FUL";
  ASSERT_GT(output.size(), 80u);
  std::string error;
  std::string console;
  EXPECT_EQ(RunBinaryWithErrors("-o -d65535 ARRLDXB OPDX " + output, &error,
                                &console),
            0)
      << error;
  EXPECT_EQ(ReadFile(output), ExpectedDatabase());
  EXPECT_NE(console.find("Generating output file " + output + "\n"),
            std::string::npos);
}

}  // namespace
}  // namespace korvada
