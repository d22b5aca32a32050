#pragma once

#include <string_view>

#include "dos/arguments.h"
#include "work/run_settings.h"

namespace korvada {

// Fills the settings from the arguments, left to right. Ends the run with
// the help text (ProgramExit 0) when the command line is not usable.
RunSettings ParseCommandLine(const dos::ArgumentList& arguments);

// Prints the help text, also in quiet mode, and ends the run with status 0.
[[noreturn]] void ShowHelp();
// "unknown Parameter {" + the argument as typed + "} ignored".
void ReportIgnoredParameter(std::string_view argument);

}  // namespace korvada
