#pragma once

#include <string_view>

namespace korvada::dos {

// Writes "korvada: warning: <text>" and a line end to standard error, after
// flushing the console so that the two streams stay in order. Standard
// output is not touched.
void WriteWarning(std::string_view text);

}  // namespace korvada::dos
