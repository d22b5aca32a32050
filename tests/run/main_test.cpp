#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "test_support.h"
#include "whole_run_fixture.h"

namespace korvada {
namespace {

using testing::DirectoryEntries;
using testing::kAfterNormalRun;
using testing::MakeBulletins;
using testing::ReadFile;
using testing::RunBinary;
using testing::ScopedTempDir;
using testing::WriteFile;

// The bulletins of MakeBulletins and one whose keywords alone fill the
// console's buffer several times, so that it is written to mid-run.
void MakeBusyBulletins() {
  MakeBulletins();
  std::string text = "Busy bulletin\r\n";
  for (int i = 0; i < 4000; ++i) {
    text += "Q" + std::to_string(i % 10) + "A" + std::string(1, 'A' + i % 26) +
            std::string(1, 'A' + i / 26 % 26) + " is on the air\r\n\r\n";
  }
  WriteFile("opdx/BUSY.TXT", text);
}

enum class Console { kClosedPipe, kFullDevice, kClosed };

// Runs the built binary with standard output lost in the given way; the
// exit status, or 128 plus the signal that ended it.
int RunWithLostConsole(Console console,
                       const std::vector<std::string>& arguments) {
  const std::vector<std::string> command = testing::BinaryCommand();
  std::vector<const char*> argv;
  for (const std::string& word : command) argv.push_back(word.c_str());
  for (const std::string& argument : arguments)
    argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  int sink = -1;
  if (console == Console::kClosedPipe) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    close(ends[0]);  // the reader is gone before the first byte
    sink = ends[1];
  } else if (console == Console::kFullDevice) {
    sink = open("/dev/full", O_WRONLY);
  }
  const pid_t child = fork();
  if (child == 0) {
    if (sink >= 0) {
      dup2(sink, STDOUT_FILENO);
      close(sink);
    } else {
      close(STDOUT_FILENO);
    }
    execvp(argv[0], const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  if (sink >= 0) close(sink);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Main, ALostConsoleStillBuildsTheSameDatabase) {
  const std::vector<std::string> arguments = {"-o", "-d65535", "ARRLDXB",
                                              "OPDX", "KORVADA.FUL"};
  std::string reference;
  {
    ScopedTempDir dir;
    MakeBusyBulletins();
    std::string output;
    ASSERT_EQ(RunBinary("-d65535 ARRLDXB OPDX KORVADA.FUL", &output), 0);
    ASSERT_GT(output.size(), 64u * 1024) << "the console must fill up";
    reference = ReadFile("KORVADA.FUL");
  }
  struct Case {
    const char* what;
    Console console;
  };
  const Case cases[] = {
      {"closed pipe", Console::kClosedPipe},
      {"/dev/full", Console::kFullDevice},
      {"closed standard output", Console::kClosed},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    MakeBusyBulletins();
    WriteFile("KORVADA.FUL", "old database\r\n");
    EXPECT_EQ(RunWithLostConsole(c.console, arguments), 0) << c.what;
    // Compared whole, not shown: the database is long.
    EXPECT_TRUE(ReadFile("KORVADA.FUL") == reference) << c.what;
    EXPECT_EQ(DirectoryEntries(), kAfterNormalRun) << c.what;
  }
}

}  // namespace
}  // namespace korvada
