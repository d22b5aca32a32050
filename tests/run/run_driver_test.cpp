/*
 * Runs the database builder at rising levels: the up-to-date test alone, RunProgram for runs that
 * end in order, RunMain for failures that become a console report and an exit status, and the
 * built binary where standard error or the real status counts. Cases work in a ScopedTempDir of
 * their own, which must exist before any file is made because the names are relative. The stamps
 * of sources and output then decide whether a run rebuilds. After the run the tests compare the
 * status, the captured console and the files left behind, using shared patterns for the error
 * report.
 */
#include "run/run_driver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "run/command_line.h"
#include "test_support.h"
#include "work/work_memory.h"

namespace korvada {
namespace {

using testing::ConsoleCapture;
using testing::DaysAgo;
using testing::Join;
using testing::LocalTime;
using testing::MakeDirectory;
using testing::PathExists;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::SetModificationTime;
using testing::WriteFile;

const std::string kBanner =
    "KORVADA - DX bulletin callsign database builder\n"
    "Version 1.1 [2 Nov 1991]\n"
    "Bug reports and ideas welcome.\n";
// Compared only with the end of the console, since the lines before it depend on the bulletins.
const std::string kRebuildEnd =
    "Erasing temporary files\n"
    "Now run TORBELL.EXE to generate an index file\n"
    "Program terminated normally.\n";
const std::string kOldDatabase = "old database\r\n";
// The order is the one in which a run makes them, and the failure test relies on it when it states
// how many are left.
const char* const kWorkFiles[] = {"KORVADA.TXT", "KEYWORDS.TXT",
                                  "KEYWORDS.SRT"};

// The name must be given as typed on the command line, not as the host spells it: a run on
// "Out.Ful" prints that even when the file is out.ful.
std::string CurrentMessage(const std::string& output_name) {
  return "Existing File " + output_name +
         " younger than all other specified files\n"
         "Program terminated normally.\n";
}

// Parsing happens under a capture of its own, so anything it prints stays out of the test's
// output. Call it before the test sets up its own capture.
RunSettings SettingsFor(const dos::ArgumentList& args) {
  ConsoleCapture quiet;
  return ParseCommandLine(args);
}

struct Entry {
  std::string path;
  std::time_t when;
  bool directory = false;
};

// A file brings its parent directories with it, so a case that lists only "src1/a.txt" still has
// src1, and a directory that no entry mentions is missing.
void Create(const std::vector<Entry>& entries) {
  for (const Entry& entry : entries) {
    if (entry.directory) {
      MakeDirectory(entry.path);
    } else {
      WriteFile(entry.path, "A line\r\n");
    }
  }
  // Stamps last: creating a file changes its directory's stamp.
  for (const Entry& entry : entries) {
    SetModificationTime(entry.path, entry.when);
  }
}

TEST(OutputIsCurrent, ComparesStampsOfOrdinaryFiles) {
  // The seconds are even on purpose: stamps count in steps of two seconds, so t and t + 1 are
  // equal while t + 2 is newer.
  const std::time_t t = LocalTime(2020, 6, 15, 12, 0, 0);
  // The two dates lie on either side of a sign change. A packed DOS stamp keeps the years since
  // 1980 in its top seven bits, and 2044 gives 64, which sets the highest bit. Compared as signed
  // numbers, 2044 would come before 2043.
  const std::time_t y2043 = LocalTime(2043, 12, 31, 23, 0, 0);
  const std::time_t y2044 = LocalTime(2044, 1, 1, 1, 0, 0);
  struct Case {
    const char* label;
    std::vector<Entry> entries;
    bool current;
  };
  // An output is current when it is an ordinary file and no visible ordinary file directly in the
  // search directories has a later stamp. Equal stamps count as current, a missing directory is
  // passed over, and subdirectories and hidden files have no say.
  const Case cases[] = {
      {"output missing", {{"src1/a.txt", t - 3600}}, false},
      {"output newer than all",
       {{"out.ful", t}, {"src1/a.txt", t - 3600}, {"src2/b", t - 86400}},
       true},
      {"same stamp", {{"out.ful", t}, {"src1/a.txt", t}}, true},
      {"same two-second stamp", {{"out.ful", t}, {"src1/a.txt", t + 1}}, true},
      {"newer file in the second directory",
       {{"out.ful", t}, {"src1/a.txt", t - 3600}, {"src2/b", t + 2}},
       false},
      {"missing source directory", {{"out.ful", t}, {"src1/a", t - 10}}, true},
      {"missing first directory, newer second",
       {{"out.ful", t}, {"src2/b", t + 3600}},
       false},
      {"newer subdirectory and hidden files",
       {{"out.ful", t},
        {"src1/a", t - 10},
        {"src1/sub", t + 86400, true},
        {"src1/sub/new.txt", t + 86400},
        {"src1/.hidden", t + 86400},
        {"src2/.x", t + 86400}},
       true},
      {"output is a directory",
       {{"out.ful", t - 86400, true}, {"src1/a", t - 3600}},
       false},
      {"source dated 2044", {{"out.ful", y2043}, {"src1/a", y2044}}, false},
      {"output dated 2044", {{"out.ful", y2044}, {"src1/a", y2043}}, true},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    Create(c.entries);
    // The names are typed in another case than the host entries.
    const RunSettings settings = SettingsFor({"src1", "Src2", "OUT.FUL"});
    EXPECT_EQ(OutputIsCurrent(settings), c.current) << c.label;
  }
}

// A source directory with one bulletin of yesterday holding three keywords.
void WriteSources() {
  WriteFile("src/a.txt",
            "ARRL DX bulletin\r\n"
            "Q1ABC is active, QSL via DXCC desk\r\n"
            "\r\n");
  // Yesterday lies between the two ages the tests give an output, so one dated two days ago is
  // stale and one dated today is current. It is also well within the default limit of 30 days.
  SetModificationTime("src/a.txt", DaysAgo(1));
}

using Snapshot = std::map<std::string, std::string>;

// Maps each path below the current directory to its contents and its stamp, so a file rewritten
// with the same bytes still makes two snapshots differ. The current directory itself is not an
// entry, so its own stamp is not compared.
Snapshot TakeSnapshot() {
  Snapshot snapshot;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(".")) {
    const std::string path = entry.path().string();
    snapshot[path] = entry.is_directory() ? "dir" : ReadFile(path);
    snapshot[path] +=
        "@" +
        std::to_string(entry.last_write_time().time_since_epoch().count());
  }
  return snapshot;
}

TEST(RunProgram, CurrentOutputIsLeftAlone) {
  for (const bool quiet : {false, true}) {
    ScopedTempDir dir;
    WriteSources();
    // No stamp is set here: the file is written now and the bulletin is dated yesterday, which
    // makes the output current.
    WriteFile("out.ful", kOldDatabase);
    const Snapshot before = TakeSnapshot();
    std::vector<std::string> args = {"src", "Out.Ful"};
    if (quiet) args.insert(args.begin(), "-q");
    ConsoleCapture console;
    EXPECT_EQ(RunProgram(args, kBuiltInWorkMemory), 0) << quiet;
    EXPECT_EQ(console.text(), quiet ? "" : kBanner + CurrentMessage("Out.Ful"));
    EXPECT_EQ(TakeSnapshot(), before) << quiet;
  }
}

TEST(RunProgram, RebuildsWhenStaleMissingOrForced) {
  enum class Output { kMissing, kOlder, kNewer };
  struct Case {
    std::vector<std::string> args;
    Output output;
  };
  // Options are accepted after the names as well as before them, and in either case, as "-O"
  // shows. The newer outputs are rebuilt only because of that option.
  const Case cases[] = {
      {{"src", "out.ful"}, Output::kMissing},
      {{"src", "out.ful"}, Output::kOlder},
      {{"-o", "src", "out.ful"}, Output::kNewer},
      {{"src", "out.ful", "-q", "-O"}, Output::kNewer},
      {{"-s", "-q", "src", "out.ful"}, Output::kOlder},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    WriteSources();
    if (c.output != Output::kMissing) {
      WriteFile("out.ful", kOldDatabase);
      SetModificationTime("out.ful",
                          DaysAgo(c.output == Output::kOlder ? 2 : 0));
    }
    const bool quiet = SettingsFor(c.args).QuietMode;
    ConsoleCapture console;
    EXPECT_EQ(RunProgram(c.args, kBuiltInWorkMemory), 0) << Join(c.args);
    const std::string& text = console.text();
    if (quiet) {
      EXPECT_EQ(text, "") << Join(c.args);
    } else {
      EXPECT_EQ(text.substr(0, kBanner.size()), kBanner) << Join(c.args);
      // Without this check a short console would make the subtraction wrap around, and substr
      // would throw instead of the test failing with its label.
      ASSERT_GE(text.size(), kRebuildEnd.size()) << Join(c.args);
      EXPECT_EQ(text.substr(text.size() - kRebuildEnd.size()), kRebuildEnd)
          << Join(c.args);
    }
    const std::string database = ReadFile("out.ful");
    EXPECT_NE(database.find("Q1ABC"), std::string::npos) << Join(c.args);
    // The new database must replace the old text, not follow it.
    EXPECT_EQ(database.find("old database"), std::string::npos) << Join(c.args);
    for (const char* name : kWorkFiles) {
      EXPECT_FALSE(PathExists(name)) << Join(c.args) << " " << name;
    }
  }
}

// Running out of memory in the sort is an orderly stop, not a reported error: RunProgram returns
// 1, erases the work files and keeps the old database. The age in the advice is the one given with
// -d.
TEST(RunProgram, SortOutOfMemoryStopsWithStatusOne) {
  ScopedTempDir dir;
  WriteSources();
  WriteFile("out.ful", kOldDatabase);
  SetModificationTime("out.ful", DaysAgo(2));
  ConsoleCapture console;
  // Room for the bulletin's lines, but one key leaves less than the reserve.
  EXPECT_EQ(RunProgram({"-d60", "src", "out.ful"}, 4096 + 31), 1);
  const std::string stop =
      "Sorry, too many files. Try age < 60\n"
      "Erasing temporary files\n"
      "Program halted.\n";
  const std::string& text = console.text();
  ASSERT_GE(text.size(), stop.size());
  EXPECT_EQ(text.substr(text.size() - stop.size()), stop);
  EXPECT_EQ(text.find("Program terminated normally."), std::string::npos);
  EXPECT_EQ(ReadFile("out.ful"), kOldDatabase);
  for (const char* name : kWorkFiles) EXPECT_FALSE(PathExists(name)) << name;
}

// Puts a backslash before each character that has a meaning in a pattern, so "1.1 [2" becomes
// "1\.1 \[2" and matches only itself. In the replacement, $& stands for the character found.
std::string RegexEscape(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

// The console before the report, then the five report lines; `before` and
// `what` (the operation and the name) are patterns.
std::regex ReportPattern(const std::string& before, int code,
                         const std::string& text, const std::string& what) {
  // Used with regex_match, the pattern must cover the whole console, so any output after the
  // report fails the test. The address is checked only for its form, four hexadecimal digits on
  // each side of a colon. The code and its text are escaped here, while the caller must escape the
  // other two parts.
  return std::regex(before +
                    RegexEscape("\nThe program ended in an error.\n"
                                "Reported by the KORVADA run-time error "
                                "handler.\nError " +
                                std::to_string(code) + ": " + text +
                                "\nWhile ") +
                    what + R"( \(at [0-9A-Fa-f]{4}:[0-9A-Fa-f]{4}\)\n)");
}

TEST(RunMain, FailedOperationPrintsTheReportAndReturnsItsNumber) {
  struct Case {
    std::vector<std::string> args;
    std::int64_t memory;
    std::string before;  // a pattern for the console before the report
    int code;
    std::string text;
    std::string what;
    int work_files_left;  // how many of KORVADA.TXT, KEYWORDS.TXT, .SRT
  };
  // The cases fail at different depths. The bad drive and the missing output directory stop the
  // run before any work file exists. With 100 bytes of memory it gets as far as the first
  // bulletin, whose name is already on the console, and leaves the first two work files behind.
  const Case cases[] = {
      {{"-o", "-vd:", "src", "out.ful"},
       kBuiltInWorkMemory,
       RegexEscape(kBanner),
       15,
       "Invalid drive number",
       RegexEscape("creating d:KORVADA.TXT"),
       0},
      {{"-q", "src", "nodir\\out.ful"},
       kBuiltInWorkMemory,
       "",
       3,
       "Path not found",
       RegexEscape("creating nodir\\out.ful"),
       0},
      {{"-o", "src", "out.ful"},
       100,
       RegexEscape(kBanner + "Copying files not older than 30 days\n" +
                   "SRC\\a.txt: "),
       203,
       "Heap overflow error",
       "allocating [^\\n]*",
       2},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    WriteSources();
    WriteFile("out.ful", kOldDatabase);
    ConsoleCapture console;
    EXPECT_EQ(RunMain(c.args, c.memory), c.code) << Join(c.args);
    EXPECT_TRUE(std::regex_match(
        console.text(), ReportPattern(c.before, c.code, c.text, c.what)))
        << Join(c.args) << "\n"
        << console.text();
    EXPECT_EQ(ReadFile("out.ful"), kOldDatabase) << Join(c.args);
    for (int i = 0; i < 3; ++i) {
      // With a count of 2, KORVADA.TXT and KEYWORDS.TXT must exist and KEYWORDS.SRT must not.
      EXPECT_EQ(PathExists(kWorkFiles[i]), i < c.work_files_left)
          << Join(c.args) << " " << kWorkFiles[i];
    }
  }
}

TEST(RunMain, ARunLetsGoOfEveryFileItHeldByItsEnd) {
  // The replaced database, the erased work files and their mappings are
  // let go behind the run's last steps, on one CPU at once.
  for (const bool one_cpu : {true, false}) {
    SCOPED_TRACE(one_cpu ? "one CPU" : "every CPU");
    const testing::OnOneCpu pinned(one_cpu);
    for (const bool quiet : {true, false}) {
      ScopedTempDir dir;
      WriteSources();
      WriteFile("out.ful", kOldDatabase);
      std::vector<std::string> args = {"-o", "src", "out.ful"};
      if (quiet) args.push_back("-q");
      // Counted before the run and compared after it, so descriptors that the test process holds
      // anyway make no difference.
      const size_t descriptors = testing::DescriptorsOpen();
      ConsoleCapture console;
      ASSERT_EQ(RunMain(args, kBuiltInWorkMemory), 0) << Join(args);
      EXPECT_EQ(testing::DescriptorsOpen(), descriptors) << Join(args);
      // A mapping outlives the descriptor it was made from, so the count above could be right
      // while a file is still mapped.
      EXPECT_EQ(testing::MappingsOf(dir.path()), "") << Join(args);
      EXPECT_NE(ReadFile("out.ful").find("Q1ABC"), std::string::npos);
    }
  }
}

// A directory in the place of a work file cannot be opened for writing. The run must end with 5
// and not create the output.
TEST(RunMain, WorkFileThatIsADirectoryFailsWithFive) {
  ScopedTempDir dir;
  WriteSources();
  MakeDirectory("KEYWORDS.TXT");
  ConsoleCapture console;
  EXPECT_EQ(RunMain({"src", "out.ful"}, kBuiltInWorkMemory), 5);
  EXPECT_TRUE(std::regex_match(
      console.text(),
      ReportPattern(RegexEscape(kBanner), 5, "File access denied",
                    RegexEscape("creating KEYWORDS.TXT"))))
      << console.text();
  EXPECT_FALSE(PathExists("out.ful"));
}

// The report of a run refused at `what` right after the banner.
std::regex RefusedAfterBanner(int code, const std::string& what) {
  // The text follows from the code, and only 5 and 3 are provided for: anything other than 5 gets
  // the text of error 3. Here `what` is plain text, escaped before it becomes a pattern.
  return ReportPattern(RegexEscape(kBanner), code,
                       code == 5 ? "File access denied" : "Path not found",
                       RegexEscape(what));
}

// If such an output were accepted, the run would use one file both as its work file and as its
// result. It must be recognized however it is spelled, and refused before anything is made.
TEST(RunMain, OutputReachingAWorkFileIsRefusedBeforeTheWorkFiles) {
  struct Case {
    std::string option;
    std::string output;
    bool absolute = false;
    std::string leftover = "";  // a work file left by an earlier failed run
  };
  // The spellings vary by case, by a leading dot, by a way through another directory and by an
  // absolute path. The -v text is joined directly to the work file names, so with -vX the name
  // xkorvada.txt is one of them, and with -vw/ they lie in w.
  const Case cases[] = {
      {"", "KORVADA.TXT"},
      {"", "keywords.srt"},
      {"", ".\\Keywords.Txt"},
      {"", "SRC\\..\\KORVADA.TXT"},
      {"", "KEYWORDS.TXT", true},
      {"-vX", "xkorvada.txt"},
      {"-vw/", "W\\KEYWORDS.SRT"},
      {"", "korvada.txt", false, "KORVADA.TXT"},
      {"-vc:", "KEYWORDS.SRT", false, "KEYWORDS.SRT"},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    WriteSources();
    MakeDirectory("w");
    if (!c.leftover.empty()) {
      WriteFile(c.leftover, "left over\r\n");
      // Older than the bulletin, so the leftover file cannot pass for a current output and end the
      // run before the check.
      SetModificationTime(c.leftover, DaysAgo(2));
    }
    const std::string output =
        c.absolute ? dir.path() + "/" + c.output : c.output;
    std::vector<std::string> args = {"src", output};
    if (!c.option.empty()) args.insert(args.begin(), c.option);
    ConsoleCapture console;
    EXPECT_EQ(RunMain(args, kBuiltInWorkMemory), 5) << Join(args);
    EXPECT_TRUE(std::regex_match(console.text(),
                                 RefusedAfterBanner(5, "creating " + output)))
        << Join(args) << "\n"
        << console.text();
    // Exactly these entries may remain: no new work file, and a leftover one still there with its
    // text unchanged.
    std::set<std::string> expected = {"src", "w"};
    if (!c.leftover.empty()) {
      expected.insert(c.leftover);
      EXPECT_EQ(ReadFile(c.leftover), "left over\r\n") << Join(args);
    }
    EXPECT_EQ(testing::DirectoryEntries(), expected) << Join(args);
    EXPECT_EQ(testing::DirectoryEntries("w"), std::set<std::string>{})
        << Join(args);
  }
}

// The check must not refuse too much: a longer name without -v, a shorter extension and the same
// name in another directory are all ordinary outputs.
TEST(RunMain, NamesBesideTheWorkFilesStillBuild) {
  for (const char* output : {"XKORVADA.TXT", "KORVADA.TX", "w\\KORVADA.TXT"}) {
    ScopedTempDir dir;
    WriteSources();
    MakeDirectory("w");
    ConsoleCapture console;
    EXPECT_EQ(RunMain({"-q", "src", output}, kBuiltInWorkMemory), 0) << output;
    EXPECT_EQ(console.text(), "") << output;
    // The output is typed with a backslash, but the test opens it by its host path.
    const std::string host = output[0] == 'w' ? "w/KORVADA.TXT" : output;
    EXPECT_NE(ReadFile(host).find("Q1ABC"), std::string::npos) << output;
    for (const char* name : kWorkFiles) {
      EXPECT_FALSE(PathExists(name)) << output << " " << name;
    }
  }
}

// Opening a FIFO for writing normally waits until someone reads from it, so a careless open would
// hang the test. The guard stands outside the loop and covers all three names.
TEST(RunMain, WorkFileHeldByAFifoIsRefusedWithoutBlocking) {
  const testing::HangGuard guard;
  for (const char* name : kWorkFiles) {
    ScopedTempDir dir;
    WriteSources();
    ASSERT_EQ(mkfifo(name, 0644), 0);
    ConsoleCapture console;
    EXPECT_EQ(RunMain({"-q", "src", "out.ful"}, kBuiltInWorkMemory), 5) << name;
    EXPECT_TRUE(std::regex_match(
        console.text(), ReportPattern("", 5, "File access denied",
                                      RegexEscape("creating ") + name)))
        << name << "\n"
        << console.text();
    struct stat info;
    // The FIFO must still be there and still be one, neither erased nor replaced by a regular
    // file.
    ASSERT_EQ(lstat(name, &info), 0) << name;
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << name;
    EXPECT_FALSE(PathExists("out.ful")) << name;
  }
}

// A bad output is found before any work file is made, so a refused run leaves nothing to clear up.
TEST(RunMain, OutputChecksComeBeforeTheWorkFiles) {
  const bool root = geteuid() == 0;
  struct Case {
    std::string output;
    int code;
    bool needs_modes;  // file modes that root would ignore
  };
  // A name that ends in a separator gives 5 when the directory exists, and 3 when it does not or
  // when a file stands in its place. The last three depend on modes: ro cannot be written, and nd
  // cannot even be entered, whether the output lies in it or deeper.
  const Case cases[] = {
      {"BULL\\", 5, false},     {"bull/", 5, false},
      {"./", 5, false},         {"c:\\", 5, false},
      {"NEW\\", 3, false},      {"src\\a.txt\\", 3, false},
      {"ro\\out.ful", 5, true}, {"ND\\SUB\\OUT.FUL", 5, true},
      {"ND\\OUT.FUL", 5, true},
  };
  for (const Case& c : cases) {
    if (c.needs_modes && root) continue;
    ScopedTempDir dir;
    WriteSources();
    MakeDirectory("bull");
    MakeDirectory("ro");
    MakeDirectory("nd/sub");
    ASSERT_EQ(chmod("ro", 0555), 0);
    ASSERT_EQ(chmod("nd", 0), 0);
    ConsoleCapture console;
    EXPECT_EQ(RunMain({"src", c.output}, kBuiltInWorkMemory), c.code)
        << c.output;
    EXPECT_TRUE(std::regex_match(
        console.text(), RefusedAfterBanner(c.code, "creating " + c.output)))
        << c.output << "\n"
        << console.text();
    for (const char* name : kWorkFiles) {
      EXPECT_FALSE(PathExists(name)) << c.output << " " << name;
    }
    // Mode 0 would also keep the test from listing nd. The directory ro stays readable at 0555 and
    // needs no such step.
    ASSERT_EQ(chmod("nd", 0755), 0);
    EXPECT_EQ(testing::DirectoryEntries("ro"), std::set<std::string>{});
    EXPECT_EQ(testing::DirectoryEntries("nd"), std::set<std::string>{"sub"});
  }
}

// A current database means that nothing is written, so the directory's mode must not matter. The
// output is current because it is written after the bulletin's stamp of yesterday.
TEST(RunMain, CurrentOutputInAReadOnlyDirectoryIsFine) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes every directory";
  ScopedTempDir dir;
  WriteSources();
  WriteFile("ro/out.ful", kOldDatabase);
  ASSERT_EQ(chmod("ro", 0555), 0);
  ConsoleCapture console;
  EXPECT_EQ(RunMain({"src", "ro\\out.ful"}, kBuiltInWorkMemory), 0);
  EXPECT_EQ(console.text(), kBanner + CurrentMessage("ro\\out.ful"));
}

// A directory that exists but cannot be read is an error, unlike a missing one, which only brings
// a warning. That holds for a newer output too, because the run cannot know whether the locked
// directory has a later bulletin.
TEST(RunMain, UnreadableSearchDirectoryEndsTheRun) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  for (const bool current : {true, false}) {
    ScopedTempDir dir;
    WriteSources();
    WriteFile("locked/b.txt", "B\r\nQ2XYZ\r\n");
    WriteFile("out.ful", kOldDatabase);
    SetModificationTime("out.ful", DaysAgo(current ? 0 : 2));
    ASSERT_EQ(chmod("locked", 0), 0);
    ConsoleCapture console;
    EXPECT_EQ(RunMain({"-q", "src", "locked", "out.ful"}, kBuiltInWorkMemory),
              5)
        << current;
    EXPECT_TRUE(std::regex_match(
        console.text(), ReportPattern("", 5, "File access denied",
                                      RegexEscape("searching LOCKED\\*.*"))))
        << current << "\n"
        << console.text();
    EXPECT_EQ(ReadFile("out.ful"), kOldDatabase) << current;
  }
}

// The warnings go to standard error, so the real binary is run and its error stream is caught in a
// file. The order follows the command line, and the directories that exist, even the empty one,
// bring no warning.
TEST(KorvadaBinary, MissingSearchDirectoryWarnsOnceOnStandardError) {
  const std::string warnings =
      "korvada: warning: search directory NODIR\\ not found\n"
      "korvada: warning: search directory GONE\\SUB\\ not found\n";
  struct Case {
    std::string options;
    bool current;
  };
  // The second value says whether the output is newer than the bulletin, which decides whether the
  // up-to-date test or the collection comes upon the missing directories.
  const Case cases[] = {
      {"", false},      // found missing by the collection
      {"", true},       // by the up-to-date test alone
      {"-o", true},     // by both, still warned once
      {"-q -o", true},  // quiet mode keeps standard error
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    WriteSources();
    MakeDirectory("empty");
    WriteFile("out.ful", kOldDatabase);
    SetModificationTime("out.ful", DaysAgo(c.current ? 0 : 2));
    const std::string label = c.options + (c.current ? " current" : "");
    std::string output;
    // The single quotes keep the shell from dropping the backslash.
    EXPECT_EQ(testing::RunBinary(
                  c.options + " nodir src empty 'gone\\sub' out.ful 2>err.txt",
                  &output),
              0)
        << label;
    EXPECT_EQ(ReadFile("err.txt"), warnings) << label;
    if (c.options.empty() && c.current) {
      EXPECT_EQ(output, kBanner + CurrentMessage("out.ful")) << label;
    } else if (c.options.empty()) {
      ASSERT_GE(output.size(), kRebuildEnd.size()) << label;
      EXPECT_EQ(output.substr(output.size() - kRebuildEnd.size()), kRebuildEnd)
          << label;
    }
    // Both sides are truth values: the old text may remain only when the output was current and no
    // option was given. With -o both are false, because the database was rebuilt.
    EXPECT_EQ(ReadFile("out.ful") == kOldDatabase,
              c.current && c.options.empty())
        << label;
  }
}

// The three runs share one directory on purpose. The first two find the output current and must
// leave it alone, and the third is forced by -o but fails on its drive, so the old text is still
// there at the end.
TEST(KorvadaBinary, ExitStatusFollowsTheRun) {
  ScopedTempDir dir;
  WriteSources();
  WriteFile("out.ful", kOldDatabase);
  std::string output;
  EXPECT_EQ(testing::RunBinary("src out.ful", &output), 0);
  EXPECT_EQ(output, kBanner + CurrentMessage("out.ful"));
  EXPECT_EQ(testing::RunBinary("-q src out.ful", &output), 0);
  EXPECT_EQ(output, "");

  EXPECT_EQ(testing::RunBinary("-o -vd: src out.ful", &output), 15);
  EXPECT_TRUE(std::regex_match(
      output, ReportPattern(RegexEscape(kBanner), 15, "Invalid drive number",
                            RegexEscape("creating d:KORVADA.TXT"))))
      << output;
  EXPECT_EQ(ReadFile("out.ful"), kOldDatabase);
}

}  // namespace
}  // namespace korvada
