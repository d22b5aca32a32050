/*
 * Checks how a list of arguments becomes run settings, or ends the program with a status and a
 * text. Most tests go through Parse, which captures the console and turns a ProgramExit into a
 * plain status, so returning and exiting can be compared in one table. Later tests take the same
 * argument lists through RunProgram, which gives the status back as its result, and then through
 * the built binary, where standard output and standard error are told apart. The expected texts at
 * the top are shared by all these levels, so a change of wording in the program shows up in many
 * tests at once.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "run/run_driver.h"
#include "test_support.h"
#include "work/stops.h"
#include "work/work_memory.h"

namespace korvada {
namespace {

using testing::ConsoleCapture;
using testing::Join;

// Compared byte for byte wherever help is expected: from ShowHelp, from the help options and after
// usage errors. Any change to the program's help text has to be made here as well.
const std::string kHelp =
    "KORVADA - DX bulletin callsign database builder\n"
    "This program will generate a VELDRANE PacketCluster compatible database\n"
    "using the directories specified on the command line.\n"
    "\n"
    "Syntax:  KORVADA [-d<days>] SearchDir [SearchDir] Output\n"
    "\n"
    "Options are one or more option characters preceeded by \"-\".\n"
    "\n"
    "   -d   maximum age of file in days\n"
    "   -h   help\n"
    "   -q   quiet mode\n"
    "   -o   make KORVADA file, even if a new one exists\n"
    "   -s   force slow mode\n"
    "   -v   virtual drive for temporary files\n"
    "\n"
    "Example: KORVADA -d60 -vd: ARRLDXB OPDX DXNEWS KORVADA.FUL\n"
    "\n"
    "         Generates a KORVADA.FUL from Directories ARRLDXB, OPDX,\n"
    "         and DXNEWS with files not older than 60 days. Use Drive D:\n"
    "         for temporary files.\n"
    "\n";

// Adjacent literals are joined at compile time, so KORVADA_VERSION has to be a string literal.
const std::string kVersion = "korvada " KORVADA_VERSION "\n";

// Printed ahead of the help text when an 11th name is met.
const std::string kTooManyNames =
    "Too many names: at most 9 search directories and one output file\n";

// The argument goes between the braces whole, with its dash and option letter: "-dx" gives
// "unknown Parameter {-dx} ignored".
std::string Ignored(const std::string& argument) {
  return "unknown Parameter {" + argument + "} ignored\n";
}

// Stands for "came back with settings". The exits expected here have status 0 or 2, so -1 can't be
// mistaken for one of them.
constexpr int kReturned = -1;

// Outcome of one parse. The settings mean something only while status is kReturned; after an exit
// they are still the defaults.
struct Parsed {
  int status = kReturned;
  RunSettings settings;
  std::string console;
};

// Runs ParseCommandLine with the console captured. The capture is set up outside the try block, so
// what was printed before an exit is still there to be read after the catch.
Parsed Parse(const dos::ArgumentList& args) {
  Parsed parsed;
  ConsoleCapture console;
  try {
    // When ParseCommandLine throws, this assignment never takes place, and settings keeps its
    // default values.
    parsed.settings = ParseCommandLine(args);
  } catch (const ProgramExit& exit) {
    parsed.status = exit.status;
  }
  parsed.console = console.text();
  return parsed;
}

// Names(3) gives n1, n2, n3. The lower case matters: a name taken as a search directory comes back
// as "N9\", while the output name stays "n10".
std::vector<std::string> Names(int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) names.push_back("n" + std::to_string(i));
  return names;
}

// Two names and no options is the smallest command line that parses, so what is seen here besides
// NameCount are the defaults.
TEST(ParseCommandLine, DefaultsWithTwoNames) {
  const Parsed parsed = Parse({"IN", "OUT"});
  ASSERT_EQ(parsed.status, kReturned);
  EXPECT_EQ(parsed.console, "");
  EXPECT_EQ(parsed.settings.NameCount, 2);
  EXPECT_EQ(parsed.settings.MaxAge, 30);
  EXPECT_FALSE(parsed.settings.QuietMode);
  EXPECT_FALSE(parsed.settings.ForceRebuild);
  EXPECT_FALSE(parsed.settings.SlowMode);
  EXPECT_EQ(parsed.settings.TempPrefix.str(), "");
}

TEST(ParseCommandLine, DaysValue) {
  // Outside the range 0 to 65535 of the accepted results, so it can't clash with an expected age.
  constexpr int kIgnored = -1;
  // With "-d" in front, 77 zeros fill 79 characters. Of the "12" that follows, the 1 is the 80th
  // character and still counts, the 2 is cut off, and the age is 1.
  const std::string zeros(77, '0');
  struct Case {
    std::string argument;
    int max_age;
  };
  // An accepted number keeps only its low 16 bits: 70000 - 65536 = 4464, and -60 becomes 65536 -
  // 60 = 65476. Decimal values are accepted up to 2147483647 either side of zero, hexadecimal ones
  // after "$" up to $FFFFFFFF; leading zeros don't count against either limit. A sign may stand
  // before the "$" but not after it, and a stray character anywhere rejects the whole value.
  const Case cases[] = {
      {"-D60", 60},
      {"-d60", 60},
      {"-d+60", 60},
      {"-d060", 60},
      {"-d$3C", 60},
      {"-d$3c", 60},
      {"-d0", 0},
      {"-d-0", 0},
      {"-d70000", 4464},
      {"-d65536", 0},
      {"-d-60", 65476},
      {"-d-1", 65535},
      {"-d$FFFF", 65535},
      {"-d2147483647", 65535},
      {"-d-2147483647", 1},
      {"-d0002147483647", 65535},
      {"-d$FFFFFFFF", 65535},
      {"-d$0FFFFFFFF", 65535},
      {"-d$12345", 0x2345},
      {"-d-$10", 65520},
      {"-d+$aB", 0xAB},
      // Only the first 80 characters of an option count.
      {"-d" + zeros + "12", 1},
      {"-d", kIgnored},
      {"-dx", kIgnored},
      {"-d60x", kIgnored},
      {"-d+", kIgnored},
      {"-d-", kIgnored},
      {"-d$", kIgnored},
      {"-d+$", kIgnored},
      {"-d+-1", kIgnored},
      {"-d--1", kIgnored},
      {"-d1e2", kIgnored},
      {"-d 60", kIgnored},
      {"-d60 ", kIgnored},
      {"-d$G", kIgnored},
      {"-d$-1", kIgnored},
      {"-d3$C", kIgnored},
      {"-d2147483648", kIgnored},
      {"-d-2147483648", kIgnored},
      {"-d9999999999", kIgnored},
      {"-d$100000000", kIgnored},
  };
  for (const Case& c : cases) {
    // The -d7 before shows that a rejected value keeps the previous one.
    const Parsed parsed = Parse({"-d7", c.argument, "IN", "OUT"});
    ASSERT_EQ(parsed.status, kReturned) << c.argument;
    // A rejected value must leave its trace on the console and nowhere else; an accepted one must
    // print nothing.
    if (c.max_age == kIgnored) {
      EXPECT_EQ(parsed.settings.MaxAge, 7) << c.argument;
      EXPECT_EQ(parsed.console, Ignored(c.argument)) << c.argument;
    } else {
      EXPECT_EQ(parsed.settings.MaxAge, c.max_age) << c.argument;
      EXPECT_EQ(parsed.console, "") << c.argument;
    }
    EXPECT_EQ(parsed.settings.NameCount, 2) << c.argument;
  }
}

TEST(ParseCommandLine, LastParsingDaysValueWins) {
  // Options are taken between and after the names too. Of the four values, 10 is replaced by 20,
  // and the two that don't parse leave 20 standing.
  Parsed parsed = Parse({"-d10", "IN", "-d20", "-dx", "OUT", "-d$"});
  EXPECT_EQ(parsed.settings.MaxAge, 20);
  EXPECT_EQ(parsed.console, Ignored("-dx") + Ignored("-d$"));

  // Split by a blank, the value becomes a name.
  parsed = Parse({"-d", "60", "IN", "OUT"});
  // The bare "-d" leaves the default of 30. "60" is then the first of three names, so it becomes a
  // search directory and OUT remains the output.
  EXPECT_EQ(parsed.settings.MaxAge, 30);
  EXPECT_EQ(parsed.console, Ignored("-d"));
  EXPECT_EQ(parsed.settings.NameCount, 3);
  EXPECT_EQ(parsed.settings.SearchDirs,
            (std::vector<std::string>{"60\\", "IN\\"}));
}

TEST(ReportIgnoredParameter, ShowsTheWholeArgumentAlsoWhenQuiet) {
  // 107 characters, more than the 80 of an option that count for its value: the message is not cut
  // where the value is.
  const std::string long_argument = "-d60" + std::string(100, 'x') + "END";
  const Parsed parsed = Parse({"-q", long_argument, "IN", "OUT"});
  EXPECT_TRUE(parsed.settings.QuietMode);
  EXPECT_EQ(parsed.console, "unknown Parameter {-d60" + std::string(100, 'x') +
                                "END} ignored\n");

  // Called directly, to show that a tab and a byte above 127 reach the console unchanged.
  ConsoleCapture console;
  ReportIgnoredParameter("-d\t\xE4");
  EXPECT_EQ(console.text(), "unknown Parameter {-d\t\xE4} ignored\n");
}

TEST(ShowHelp, PrintsTheHelpTextAndExitsWithZero) {
  ConsoleCapture console;
  // ShowHelp must leave by throwing. Without the ADD_FAILURE a plain return would pass unnoticed,
  // since the text is compared either way.
  try {
    ShowHelp();
    ADD_FAILURE() << "ShowHelp returned";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 0);
  }
  EXPECT_EQ(console.text(), kHelp);
}

TEST(ParseCommandLine, OptionLettersInOrder) {
  // The three flags default to false, so a row names them only where an option is expected to
  // switch one on.
  struct Case {
    std::vector<std::string> args;
    std::string console;
    int status;
    bool quiet = false;
    bool force = false;
    bool slow = false;
  };
  const Case cases[] = {
      {{}, kHelp, 0},
      {{"A"}, kHelp, 2},
      {{"-q"}, kHelp, 2},
      // With fewer than two arguments nothing is parsed at all.
      {{"-dx"}, kHelp, 2},
      {{"A", "-q"}, kHelp, 2},
      {{"-q", "-h"}, kHelp, 0},
      {{"-dx", "-h"}, Ignored("-dx") + kHelp, 0},
      {{"-q", "-o", "NAME"}, kHelp, 2},
      {{"-dx", "-q", "NAME"}, Ignored("-dx") + kHelp, 2},
      {{"-?", "A", "B"}, kHelp, 0},
      {{"A", "-H", "B"}, kHelp, 0},
      {{"-hx", "A", "B"}, kHelp, 0},
      {{"-h", "-dx", "A", "B"}, kHelp, 0},
      {{"-", "A", "B"}, "", kReturned},
      {{"-x", "--", "-\xE4", "-1", "A", "B"}, "", kReturned},
      {{"-Q", "-O", "-S", "A", "B"}, "", kReturned, true, true, true},
      {{"A", "B", "-qfoo", "-ox", "-s1"}, "", kReturned, true, true, true},
      {{"-s", "A", "B"}, "", kReturned, false, false, true},
  };
  for (const Case& c : cases) {
    const Parsed parsed = Parse(c.args);
    EXPECT_EQ(parsed.status, c.status) << Join(c.args);
    EXPECT_EQ(parsed.console, c.console) << Join(c.args);
    // After an exit there are no parsed settings to compare.
    if (c.status != kReturned) continue;
    EXPECT_EQ(parsed.settings.QuietMode, c.quiet) << Join(c.args);
    EXPECT_EQ(parsed.settings.ForceRebuild, c.force) << Join(c.args);
    EXPECT_EQ(parsed.settings.SlowMode, c.slow) << Join(c.args);
    // None of the letters in the table, known or ignored, may touch the age or be counted as a
    // name.
    EXPECT_EQ(parsed.settings.MaxAge, 30) << Join(c.args);
    EXPECT_EQ(parsed.settings.NameCount, 2) << Join(c.args);
    EXPECT_EQ(parsed.settings.OutputName, "B") << Join(c.args);
  }
}

TEST(ParseCommandLine, HelpAndVersionOnlyAsWholeArguments) {
  struct Case {
    std::vector<std::string> args;
    std::string console;
    int status;
  };
  // The 11th name ends the parse before "--version" is reached, so this row expects the usage
  // error, not the version.
  std::vector<std::string> eleven_names = Names(11);
  eleven_names.push_back("--version");
  const Case cases[] = {
      {{"--version"}, kVersion, 0},
      {{"--help"}, kHelp, 0},
      {{"-q", "--version"}, kVersion, 0},
      {{"--version", "A", "B"}, kVersion, 0},
      {{"-q", "A", "B", "--version"}, kVersion, 0},
      {{"--help", "A", "B"}, kHelp, 0},
      {{"-q", "A", "--help", "B"}, kHelp, 0},
      // Met left to right, as -h is: what stands before has had its say.
      {{"-dx", "--version"}, Ignored("-dx") + kVersion, 0},
      {{"-dx", "--help", "A", "B"}, Ignored("-dx") + kHelp, 0},
      {{"--version", "--help"}, kVersion, 0},
      {{"--help", "--version"}, kHelp, 0},
      {{"-h", "--version"}, kHelp, 0},
      {{"A", "B", "--version", "-dx"}, kVersion, 0},
      {eleven_names, kTooManyNames + kHelp, 2},
      // Anything else is an ordinary option with the letter "-": ignored.
      {{"--VERSION", "--Help", "A", "B"}, "", kReturned},
      {{"--versionx", "--hel", "--help=1", "---version", "A", "B"},
       "",
       kReturned},
  };
  for (const Case& c : cases) {
    const Parsed parsed = Parse(c.args);
    EXPECT_EQ(parsed.status, c.status) << Join(c.args);
    EXPECT_EQ(parsed.console, c.console) << Join(c.args);
    if (c.status != kReturned) continue;
    EXPECT_EQ(parsed.settings.NameCount, 2) << Join(c.args);
    EXPECT_EQ(parsed.settings.OutputName, "B") << Join(c.args);
  }
  // regex_match has to match the whole string: 1.2.3 passes, 1.2 or 1.2.3b does not.
  EXPECT_TRUE(std::regex_match(KORVADA_VERSION, std::regex(R"(\d+\.\d+\.\d+)")))
      << KORVADA_VERSION;
}

TEST(ParseCommandLine, DriveOptionTakesTwoCharacters) {
  // At most two characters after the letter are kept, in the case they were typed, so "-vxyz"
  // gives "xy". The last -v wins even when it is empty: "-vd:" followed by "-v" leaves no prefix.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-vd:"}, "d:"},     {{"-vd:\\tmp"}, "d:"}, {{"-vd"}, "d"},
      {{"-v"}, ""},         {{"-VD:"}, "D:"},      {{"-vxyz"}, "xy"},
      {{"-vd:", "-v"}, ""}, {{"-v", "-vX"}, "X"},
  };
  for (const auto& [options, prefix] : cases) {
    std::vector<std::string> args = options;
    // The names go in last, so that each row is a complete command line and the parse returns.
    args.insert(args.end(), {"IN", "OUT"});
    const Parsed parsed = Parse(args);
    ASSERT_EQ(parsed.status, kReturned) << Join(args);
    EXPECT_EQ(parsed.settings.TempPrefix.str(), prefix) << Join(args);
    EXPECT_EQ(parsed.console, "") << Join(args);
  }
}

TEST(ParseCommandLine, SearchDirsUpperCasedOutputKeptAsTyped) {
  const std::string long_output = "Out" + std::string(90, 'f') + "End";
  // The last name is the output, kept as typed; those before it are directories. A backslash is
  // added to a directory even if it ends in one, so "OpDx\" ends in two. Upper-casing leaves the
  // byte E4 and the slash alone.
  Parsed parsed =
      Parse({"arrldxb", "-q", "OpDx\\", "d\xE4ta-1", "x/y", long_output});
  ASSERT_EQ(parsed.status, kReturned);
  EXPECT_EQ(parsed.settings.NameCount, 5);
  EXPECT_EQ(parsed.settings.SearchDirs,
            (std::vector<std::string>{"ARRLDXB\\", "OPDX\\\\", "D\xE4TA-1\\",
                                      "X/Y\\"}));
  EXPECT_EQ(parsed.settings.OutputName, long_output);

  parsed = Parse({"arrldxb", "out.ful"});
  EXPECT_EQ(parsed.settings.SearchDirs, std::vector<std::string>{"ARRLDXB\\"});
  EXPECT_EQ(parsed.settings.OutputName, "out.ful");
}

TEST(ParseCommandLine, TakesAtMostTenNames) {
  // Ten names are the limit: nine directories and the output.
  Parsed parsed = Parse(Names(10));
  ASSERT_EQ(parsed.status, kReturned);
  EXPECT_EQ(parsed.console, "");
  EXPECT_EQ(parsed.settings.NameCount, 10);
  EXPECT_EQ(parsed.settings.SearchDirs.size(), 9u);
  EXPECT_EQ(parsed.settings.SearchDirs.back(), "N9\\");
  EXPECT_EQ(parsed.settings.OutputName, "n10");

  std::vector<std::string> args = Names(11);
  // Placed before the names, "-dx" is reported before the limit is hit. The "-q" silences neither
  // that report nor the error and help.
  args.insert(args.begin(), {"-q", "-dx"});
  // The run ends at the 11th name: later options are never seen.
  args.push_back("-dy");
  parsed = Parse(args);
  EXPECT_EQ(parsed.status, 2);
  EXPECT_EQ(parsed.console, Ignored("-dx") + kTooManyNames + kHelp);
}

TEST(ParseCommandLine, KeepsALongOutputNameWhole) {
  // 312 characters, which must come back neither cut nor upper-cased.
  const std::string output = std::string(300, 'd') + "/KORVADA.FUL";
  const Parsed parsed = Parse({"-q", "IN", output});
  ASSERT_EQ(parsed.status, kReturned);
  EXPECT_EQ(parsed.settings.OutputName, output);
}

// RunProgram has to return the status itself; a ProgramExit that got out of it would fail the
// test. A lone "-h" ends with 0, while a lone "-q" is a usage error and ends with 2.
TEST(RunProgram, HelpAskedForEndsWithZeroAndUsageErrorsWithTwo) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string console;
  };
  const Case cases[] = {
      {{}, 0, kHelp},
      {{"-h"}, 0, kHelp},
      {{"-?"}, 0, kHelp},
      {{"-H"}, 0, kHelp},
      {{"--help"}, 0, kHelp},
      {{"-q", "-h", "A", "B"}, 0, kHelp},
      {{"A"}, 2, kHelp},
      {{"-q"}, 2, kHelp},
      {{"-dx", "-o", "A"}, 2, Ignored("-dx") + kHelp},
      {{"-q", "A"}, 2, kHelp},
      {Names(11), 2, kTooManyNames + kHelp},
  };
  testing::ScopedTempDir dir;
  for (const Case& c : cases) {
    // A new capture for each case, so that the text compared is that case's alone.
    ConsoleCapture console;
    EXPECT_EQ(RunProgram(c.args, kBuiltInWorkMemory), c.status) << Join(c.args);
    EXPECT_EQ(console.text(), c.console) << Join(c.args);
  }
}

TEST(KorvadaBinary, SaysOnStandardErrorWhyACommandLineCannotRun) {
  testing::ScopedTempDir dir;
  struct Case {
    std::string arguments;
    int status;
    std::string output;
    std::string error;
  };
  // The reason goes to standard error only, while help and the reports of ignored options stay on
  // standard output. Help that was asked for, or given for an empty command line, leaves standard
  // error empty.
  const Case cases[] = {
      {"", 0, kHelp, ""},
      {"-h", 0, kHelp, ""},
      {"-q -h", 0, kHelp, ""},
      {"-q ARRLDXB", 2, kHelp, "korvada: no output file named\n"},
      {"-d60x ONE", 2, Ignored("-d60x") + kHelp,
       "korvada: no output file named\n"},
      {"-q a b c d e f g h i j k", 2, kTooManyNames + kHelp,
       "korvada: too many names\n"},
  };
  for (const Case& c : cases) {
    std::string output;
    // The shell empties err.txt at each redirection, so the file read below holds the messages of
    // this run alone.
    EXPECT_EQ(testing::RunBinary(c.arguments + " 2>err.txt", &output), c.status)
        << c.arguments;
    EXPECT_EQ(output, c.output) << c.arguments;
    EXPECT_EQ(testing::ReadFile("err.txt"), c.error) << c.arguments;
  }
  // No run took place: no work files, no database.
  EXPECT_EQ(testing::DirectoryEntries(), std::set<std::string>{"err.txt"});
}

TEST(KorvadaBinary, AnswersVersionAndHelpWhereverTheyStand) {
  testing::ScopedTempDir dir;
  // "IN OUT" alone would be a complete command line, so the rows that end in --version or --help
  // show that the option still prevents the run when it comes last.
  const std::pair<std::string, std::string> cases[] = {
      {"--version", kVersion},        {"-q --version", kVersion},
      {"IN OUT --version", kVersion}, {"--help IN OUT", kHelp},
      {"-q IN OUT --help", kHelp},
  };
  for (const auto& [arguments, expected] : cases) {
    std::string output;
    EXPECT_EQ(testing::RunBinary(arguments, &output), 0) << arguments;
    EXPECT_EQ(output, expected) << arguments;
  }
  // No run took place: no work files, no database.
  EXPECT_TRUE(testing::DirectoryEntries().empty());
}

}  // namespace
}  // namespace korvada
