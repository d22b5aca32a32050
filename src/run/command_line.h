#pragma once

#include <string_view>

#include "dos/arguments.h"
#include "work/run_settings.h"

namespace korvada {

// Fills the settings from the arguments, left to right. Ends the run with
// the help text (ProgramExit 0) when the command line is not usable, and
// where a whole argument is --help (the help text) or --version.
RunSettings ParseCommandLine(const dos::ArgumentList& arguments);

// Prints the help text, also in quiet mode, and ends the run with status 0.
[[noreturn]] void ShowHelp();
// Prints "korvada X.Y.Z", also in quiet mode, and ends the run with status 0.
[[noreturn]] void ShowVersion();
// "unknown Parameter {" + the argument as typed + "} ignored".
void ReportIgnoredParameter(std::string_view argument);

}  // namespace korvada
