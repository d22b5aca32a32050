/*
 * Turns a DOS name that will not resolve, or a host call that failed, into a DOS run-time error,
 * so that callers carry on only with a usable path.
 */
#include "dos/file_errors.h"

#include "dos/errno_map.h"

namespace korvada::dos {

HostPath ResolveOrRaise(std::string_view dos_name, Operation operation) {
  HostPath host = ResolveDosPath(dos_name);
  if (host.error != DosError::kNone) {
    RaiseRunTimeError(host.error, operation, dos_name, host.host_errno);
  }
  return host;
}

void RaiseFromErrno(int error_number, const std::string& host,
                    Operation operation, std::string_view dos_name) {
  RaiseRunTimeError(DosErrorFromErrno(error_number, host), operation, dos_name,
                    error_number);
}

}  // namespace korvada::dos
