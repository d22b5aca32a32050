#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "fault_support.h"
#include "host/fault_seam.h"
#include "run/run_driver.h"
#include "test_support.h"
#include "whole_run_fixture.h"

// Another process cuts, grows or replaces a work file at a chosen moment
// of a run: the fault seam's hook does it just before a chosen host call.

namespace korvada {
namespace {

using host::CallSite;
using host::HostCall;
using host::KindBit;
using testing::ConsoleCapture;
using testing::DirectoryEntries;
using testing::DisarmAtEnd;
using testing::DosLines;
using testing::FileOf;
using testing::kCpuCounts;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::UsableCpusFor;
using testing::WriteFile;

const std::string kOldDatabase = "old database\r\n";
constexpr std::int64_t kMemory = 16 << 20;

void MakeTree() {
  testing::MakeManyParagraphs();
  WriteFile("KORVADA.FUL", kOldDatabase);
}

struct Mode {
  const char* name;
  dos::ArgumentList arguments;
};
const Mode kModes[] = {
    {"fast", {"-d65535", "-o", "ARRLDXB", "OPDX", "KORVADA.FUL"}},
    {"slow", {"-d65535", "-o", "-s", "ARRLDXB", "OPDX", "KORVADA.FUL"}},
    // Quiet runs write behind on threads of their own.
    {"quiet fast", {"-q", "-d65535", "-o", "ARRLDXB", "OPDX", "KORVADA.FUL"}},
    {"quiet slow",
     {"-q", "-d65535", "-o", "-s", "ARRLDXB", "OPDX", "KORVADA.FUL"}},
};
bool OpensToRead(const CallSite& call) {
  return call.kind == HostCall::kOpen && (call.flags & O_ACCMODE) == O_RDONLY;
}

// The moment of a run, as the calls of a run show it: true at the call
// before which the other process acts. Called for every open and write,
// on whichever thread makes it, one at a time.
using Moment = std::function<bool(const CallSite& call)>;

// Before the second write to `file`: while it is written.
Moment WhileWritten(const std::string& file) {
  auto writes = std::make_shared<int>(0);
  return [file, writes](const CallSite& call) {
    return call.kind == HostCall::kWrite && FileOf(call) == file &&
           ++*writes == 2;
  };
}

// Before its first open for reading: written and closed, not yet read.
Moment BeforeRead(const std::string& file) {
  return [file](const CallSite& call) {
    return OpensToRead(call) && FileOf(call) == file;
  };
}

// Opened for reading and not yet done with: for KEYWORDS.TXT when the
// sort creates KEYWORDS.SRT, for the others when the database's hidden
// file is created, after the text and the INDEX record's reader opened.
Moment WhileRead(const std::string& file) {
  const bool sorting = file == "KEYWORDS.TXT";
  return [sorting](const CallSite& call) {
    if (call.kind != HostCall::kOpen) return false;
    if (sorting) {
      return (call.flags & O_TRUNC) != 0 && FileOf(call) == "KEYWORDS.SRT";
    }
    return (call.flags & O_EXCL) != 0 &&
           FileOf(call).starts_with(".KORVADA.FUL.");
  };
}

// What the other process does to the file.
void Shorten(const std::string& file) {
  struct stat info;
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  ASSERT_EQ(truncate(file.c_str(), info.st_size / 2), 0);
}

void Grow(const std::string& file) {
  const int fd = open(file.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  const std::string line = "Q1AB 8#* 1 1\r\n";
  ASSERT_EQ(write(fd, line.data(), line.size()),
            static_cast<ssize_t>(line.size()));
  close(fd);
}

// A file of the same size put in its place, as a rename puts it.
void Replace(const std::string& file) {
  std::string bytes = ReadFile(file);
  ASSERT_FALSE(bytes.empty());
  bytes[0] = bytes[0] == 'Q' ? 'R' : 'Q';
  WriteFile(file + ".new", bytes);
  ASSERT_EQ(rename((file + ".new").c_str(), file.c_str()), 0);
}

// A link to the file itself, moved aside, put at its name.
void LinkInPlace(const std::string& file) {
  ASSERT_EQ(rename(file.c_str(), (file + ".moved").c_str()), 0);
  ASSERT_EQ(symlink((file + ".moved").c_str(), file.c_str()), 0);
}

// The report's line 4 and 5, at the very end of the console text.
const std::regex kReport(
    "\nError ([0-9]+): [^\n]*\n"
    "While ([a-z]+) ([^\n]+) \\(at [0-9A-F]{4}:[0-9A-F]{4}\\)\n$");

bool HasHiddenEntry() {
  for (const std::string& name : DirectoryEntries()) {
    if (name[0] == '.') return true;
  }
  return false;
}

// Runs `mode` with `act` done to `file` once, at `moment`; true when it
// was done.
bool RunWith(const Mode& mode, const std::string& file, Moment moment,
             const std::function<void(const std::string&)>& act, int& status,
             std::string& console_text) {
  const DisarmAtEnd disarm;
  std::mutex mutex;
  bool done = false;
  host::SetCallHook(KindBit(HostCall::kOpen) | KindBit(HostCall::kWrite),
                    [&](const CallSite& call) {
                      const std::lock_guard<std::mutex> lock(mutex);
                      if (!done && moment(call)) {
                        act(file);
                        done = true;
                      }
                    });
  ConsoleCapture console;
  status = RunMain(mode.arguments, kMemory);
  console_text = console.text();
  return done;
}

TEST(WorkFileCuts, AWorkFileCutGrownOrReplacedEndsTheRunWithAReadError) {
  struct Cut {
    const char* name;
    Moment (*moment)(const std::string& file);
    void (*act)(const std::string& file);
  };
  const Cut kCuts[] = {
      {"shortened while written", WhileWritten, Shorten},
      {"grown while written", WhileWritten, Grow},
      {"shortened before it is read", BeforeRead, Shorten},
      {"grown before it is read", BeforeRead, Grow},
      {"replaced before it is read", BeforeRead, Replace},
      {"made a link before it is read", BeforeRead, LinkInPlace},
      {"grown while it is read", WhileRead, Grow},
  };
  for (const int cpus : kCpuCounts) {
    const UsableCpusFor set_cpus(cpus);
    for (const Mode& mode : kModes) {
      {
        SCOPED_TRACE(std::string(mode.name) + ", untouched");
        ScopedTempDir dir;
        MakeTree();
        ConsoleCapture console;
        ASSERT_EQ(RunMain(mode.arguments, kMemory), 0) << console.text();
      }
      for (const std::string file :
           {"KORVADA.TXT", "KEYWORDS.TXT", "KEYWORDS.SRT"}) {
        for (const Cut& cut : kCuts) {
          SCOPED_TRACE(std::to_string(cpus) + " CPUs, " + mode.name + ": " +
                       file + " " + cut.name);
          ScopedTempDir dir;
          MakeTree();
          int status = 0;
          std::string console;
          ASSERT_TRUE(
              RunWith(mode, file, cut.moment(file), cut.act, status, console));
          EXPECT_EQ(status, 100);
          std::smatch report;
          const bool reported = std::regex_search(console, report, kReport);
          EXPECT_TRUE(reported) << console;
          if (!reported) continue;
          EXPECT_EQ(report.str(1), "100");
          EXPECT_EQ(report.str(2), "reading");
          EXPECT_EQ(report.str(3), file);
          EXPECT_EQ(ReadFile("KORVADA.FUL"), kOldDatabase);
          EXPECT_FALSE(HasHiddenEntry());
        }
      }
    }
  }
}

TEST(WorkFileCuts, AFifoPutAtAWorkFileJustBeforeItsCreateIsRefused) {
  // With no reader the open fails at once; with one it succeeds, and the
  // descriptor shows what it is.
  const testing::HangGuard guard;
  for (const Mode& mode : {kModes[0], kModes[2]}) {
    for (const std::string file :
         {"KORVADA.TXT", "KEYWORDS.TXT", "KEYWORDS.SRT"}) {
      for (const bool reader : {false, true}) {
        SCOPED_TRACE(std::string(mode.name) + ": " + file +
                     (reader ? ", a reader on it" : ", no reader"));
        ScopedTempDir dir;
        MakeTree();
        int held = -1;
        const Moment created = [file](const CallSite& call) {
          return call.kind == HostCall::kOpen && (call.flags & O_TRUNC) != 0 &&
                 FileOf(call) == file;
        };
        const auto plant = [&](const std::string& name) {
          unlink(name.c_str());
          ASSERT_EQ(mkfifo(name.c_str(), 0666), 0);
          if (reader) held = open(name.c_str(), O_RDONLY | O_NONBLOCK);
        };
        int status = 0;
        std::string console;
        ASSERT_TRUE(RunWith(mode, file, created, plant, status, console));
        if (held >= 0) close(held);
        EXPECT_EQ(status, 5);
        std::smatch report;
        ASSERT_TRUE(std::regex_search(console, report, kReport)) << console;
        EXPECT_EQ(report.str(1), "5");
        EXPECT_EQ(report.str(2), "creating");
        EXPECT_EQ(report.str(3), file);
        EXPECT_EQ(ReadFile("KORVADA.FUL"), kOldDatabase);
        struct stat info;
        ASSERT_EQ(lstat(file.c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
      }
    }
  }
}

}  // namespace
}  // namespace korvada
