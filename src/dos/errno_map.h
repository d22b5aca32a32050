#pragma once

#include <string>

#include "dos/dos_error.h"

namespace korvada::dos {

// The DOS error number for a failed host call. ENOENT is 2 when the parent
// directory of `host_path` exists and 3 otherwise; a full disk or an I/O
// error is a write error (101).
DosError DosErrorFromErrno(int error_number, const std::string& host_path);

}  // namespace korvada::dos
