#include "run/command_line.h"

#include "dos/console.h"
#include "dos/warning.h"
#include "text/number.h"
#include "text/string_ops.h"
#include "work/stops.h"

namespace korvada {

namespace {

constexpr int kOptionWidth = 80;

constexpr std::string_view kHelpText =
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

constexpr std::string_view kHelpArgument = "--help";
constexpr std::string_view kNoOutput = "no output file named";
constexpr std::string_view kVersionArgument = "--version";

constexpr std::string_view kTooManyNames =
    "Too many names: at most 9 search directories and one output file";

// A help text given for a command line that cannot run is no success.
constexpr int kUsageStatus = 2;

// True for an argument that asks for the help text by name: --help, or an
// option whose letter is H or ?.
bool AsksForHelp(std::string_view argument) {
  if (argument == kHelpArgument) return true;
  return argument.size() >= 2 && argument[0] == '-' &&
         (argument[1] == 'h' || argument[1] == 'H' || argument[1] == '?');
}

// The help text for a command line that cannot run, `why` on standard
// error, and the usage status.
[[noreturn]] void ShowUsageError(std::string_view why) {
  dos::Console().Write(kHelpText);
  dos::WriteErrorLine(why);
  throw ProgramExit{kUsageStatus};
}

void ApplyOption(RunSettings& settings, std::string_view argument) {
  const std::string_view s = argument.substr(0, kOptionWidth);
  if (s.size() < 2) return;
  char letter = s[1];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  const std::string_view value = s.substr(2);
  switch (letter) {
    case 'D':
      if (std::optional<std::uint32_t> days = ParseNumber(value)) {
        settings.MaxAge = static_cast<std::uint16_t>(*days & 0xFFFF);
      } else {
        ReportIgnoredParameter(argument);
      }
      break;
    case 'Q':
      settings.QuietMode = true;
      break;
    case 'O':
      settings.ForceRebuild = true;
      break;
    case 'H':
    case '?':
      ShowHelp();
    case 'S':
      settings.SlowMode = true;
      break;
    case 'V':
      settings.TempPrefix = value.substr(0, 2);
      break;
    default:
      break;
  }
}

}  // namespace

void ShowHelp() {
  dos::Console().Write(kHelpText);
  throw ProgramExit{0};
}

void ShowVersion() {
  dos::Console().WriteLine("korvada " KORVADA_VERSION);
  throw ProgramExit{0};
}

void ReportIgnoredParameter(std::string_view argument) {
  dos::ConsoleWriter& console = dos::Console();
  console.Write("unknown Parameter {");
  console.Write(argument);
  console.WriteLine("} ignored");
}

RunSettings ParseCommandLine(const dos::ArgumentList& arguments) {
  RunSettings settings;
  if (arguments.empty()) ShowHelp();
  if (arguments.size() == 1) {
    // A lone --version or help is asked for by name; anything else this
    // short is not parsed at all.
    if (arguments[0] == kVersionArgument) ShowVersion();
    if (AsksForHelp(arguments[0])) ShowHelp();
    ShowUsageError(kNoOutput);
  }
  std::string_view last_name;
  for (const std::string& argument : arguments) {
    if (argument == kHelpArgument) ShowHelp();
    if (argument == kVersionArgument) ShowVersion();
    if (!argument.empty() && argument[0] == '-') {
      ApplyOption(settings, argument);
      continue;
    }
    if (settings.NameCount == kMaxNames) {
      dos::Console().WriteLine(kTooManyNames);
      ShowUsageError("too many names");
    }
    settings.Names[settings.NameCount++] = argument;
    last_name = argument;
  }
  if (settings.NameCount < 2) ShowUsageError(kNoOutput);
  for (int i = 0; i + 1 < settings.NameCount; ++i) {
    ShortString dir = settings.Names[i];
    UpperCase(dir);
    settings.SearchDirs.push_back(dir.str() + "\\");
  }
  // Whole: cut, it would name a file the user never gave.
  settings.OutputName = last_name;
  return settings;
}

}  // namespace korvada
