#pragma once

#include <string_view>

namespace korvada::dos {

// Writes "korvada: <text>" and a line end to standard error, after flushing
// the console so that the two streams stay in order. Standard output is not
// touched.
void WriteErrorLine(std::string_view text);

// WriteErrorLine("warning: <text>").
void WriteWarning(std::string_view text);

}  // namespace korvada::dos
