/*
 * Resolves a DOS name and unlinks the host file, with a hold on it taken before and released
 * after.
 */
#include "dos/delete_file.h"

#include <cerrno>

#include "dos/dos_error.h"
#include "dos/file_errors.h"
#include "host/host_calls.h"
#include "host/release_behind.h"

namespace korvada::dos {

void DeleteDosFile(std::string_view dos_name) {
  const HostPath host = ResolveOrRaise(dos_name, Operation::kDeleting);
  const int held =
      host::HoldFile(host.path);  // freed behind, not by the unlink
  const bool deleted = host::Unlink(host.path.c_str()) == 0;
  // Read before CloseBehind, whose own host calls could change errno.
  const int error_number = errno;
  host::CloseBehind(held);
  if (!deleted) {
    RaiseFromErrno(error_number, host.path, Operation::kDeleting, dos_name);
  }
}

}  // namespace korvada::dos
