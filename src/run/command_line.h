#pragma once

#include <string_view>

#include "dos/arguments.h"
#include "work/run_settings.h"

namespace korvada {

// Fills the settings from the arguments, left to right. Ends the run with
// the help text and status 2 when the command line cannot run (saying why
// on standard error), and with status 0 where the help text or the version
// is asked for.
RunSettings ParseCommandLine(const dos::ArgumentList& arguments);

// Prints the help text, also in quiet mode, and ends the run with status 0.
[[noreturn]] void ShowHelp();
// Prints "korvada X.Y.Z", also in quiet mode, and ends the run with status 0.
[[noreturn]] void ShowVersion();
// "unknown Parameter {" + the argument as typed + "} ignored".
void ReportIgnoredParameter(std::string_view argument);

}  // namespace korvada
