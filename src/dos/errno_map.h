#pragma once

#include <string>

namespace korvada::dos {

// The DOS error number for a failed host call. ENOENT is 2 when the parent
// directory of `host_path` exists and 3 otherwise. A failed read or write
// has its own numbers (100, 101) and is not mapped here.
int DosErrorFromErrno(int error_number, const std::string& host_path);

}  // namespace korvada::dos
