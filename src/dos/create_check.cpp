#include "dos/create_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/errno_map.h"
#include "dos/host_calls.h"
#include "dos/host_path.h"

namespace korvada::dos {

namespace {

bool EndsWithSeparator(std::string_view dos_name) {
  return !dos_name.empty() && IsDosSeparator(dos_name.back());
}

// The error of a name ending in a separator that is no existing directory:
// what the host says of the entry, and 3 when there is none (the name has
// no file part to create).
DosError NoDirectoryError(int error_number, const std::string& host_path) {
  if (error_number == 0 || error_number == ENOENT) {
    return DosError::kPathNotFound;
  }
  return DosErrorFromErrno(error_number, host_path);
}

}  // namespace

CreateCheck CheckCreatable(std::string_view dos_name, CreateKind kind) {
  CreateCheck check;
  const HostPath host = ResolveDosPath(dos_name);
  if (host.error != DosError::kNone) {
    check.error = host.error;
    return check;
  }
  check.host_path = host.path;
  const std::string dir = HostDirectoryOf(host.path);
  struct stat info;
  if (stat(dir.c_str(), &info) != 0) {
    check.error = DosErrorFromErrno(errno, host.path);
    return check;
  }
  if (!S_ISDIR(info.st_mode)) {
    check.error = DosError::kPathNotFound;
    return check;
  }
  const bool exists = stat(host.path.c_str(), &info) == 0;
  const int stat_errno = exists ? 0 : errno;
  if (exists && S_ISDIR(info.st_mode)) {
    check.error = DosError::kAccessDenied;
    return check;
  }
  if (EndsWithSeparator(dos_name)) {
    check.error = NoDirectoryError(stat_errno, host.path);
    return check;
  }
  if (kind == CreateKind::kTruncate) {
    if (exists && !S_ISREG(info.st_mode)) check.error = DosError::kAccessDenied;
    return check;
  }
  if (exists) {
    if (host::Access(host.path.c_str(), W_OK) != 0) {
      check.error = DosError::kAccessDenied;
      return check;
    }
    check.kept_mode = static_cast<int>(info.st_mode & 07777);
  }
  // The new file is made beside the name and renamed onto it.
  if (host::Access(dir.c_str(), W_OK | X_OK) != 0) {
    check.error = DosErrorFromErrno(errno, host.path);
  }
  return check;
}

}  // namespace korvada::dos
