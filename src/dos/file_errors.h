#pragma once

#include <string>
#include <string_view>

#include "dos/dos_error.h"
#include "dos/host_path.h"

namespace korvada::dos {

// The host path of `dos_name`; a name the host cannot take ends the run
// with its DOS error, as `operation` on it.
HostPath ResolveOrRaise(std::string_view dos_name, Operation operation);

// Ends the run with the DOS error of a host call on `host` that failed
// with `error_number`, as `operation` on `dos_name`.
[[noreturn]] void RaiseFromErrno(int error_number, const std::string& host,
                                 Operation operation,
                                 std::string_view dos_name);

}  // namespace korvada::dos
