#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "dos/arguments.h"
#include "run/run_settings.h"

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

// The number syntax of -d: optional sign, then decimal digits or "$" and hex
// digits; decimal at most 2147483647, hex at most FFFFFFFF; "-" negates in
// 32-bit two's complement. The 32 bits, or nothing when the text does not
// parse. `allow_leading_spaces` admits spaces before the sign.
std::optional<std::uint32_t> ParseNumber(std::string_view text,
                                         bool allow_leading_spaces = false);

}  // namespace korvada
