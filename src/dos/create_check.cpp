#include "dos/create_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/errno_map.h"
#include "dos/follow_links.h"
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

void Fail(CreateCheck& check, DosError error, int error_number = 0) {
  check.error = error;
  check.host_errno = error_number;
}

// The failure of a host call on `path`, as errno has it now.
void FailFromErrno(CreateCheck& check, const std::string& path) {
  const int error_number = errno;
  Fail(check, DosErrorFromErrno(error_number, path), error_number);
}

// A link whose text ends in a separator, as open(2) answers a create
// through it.
void FailThroughSeparator(CreateCheck& check) {
  std::string entry = check.host_path;
  while (entry.size() > 1 && entry.back() == '/') entry.pop_back();
  struct stat info;
  if (stat(HostDirectoryOf(entry).c_str(), &info) != 0) {
    FailFromErrno(check, entry);
  } else if (!S_ISDIR(info.st_mode)) {
    Fail(check, DosError::kPathNotFound, ENOTDIR);
  } else {
    Fail(check, DosError::kAccessDenied, EISDIR);
  }
}

}  // namespace

CreateCheck CheckCreatable(std::string_view dos_name, CreateKind kind) {
  CreateCheck check;
  const HostPath host = ResolveDosPath(dos_name);
  if (host.error != DosError::kNone) {
    Fail(check, host.error, host.host_errno);
    return check;
  }
  check.host_path = host.path;
  struct stat info;
  const bool is_link =
      lstat(host.path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
  if (is_link && kind == CreateKind::kTruncate) {
    // A work file is never written through a link it did not make.
    Fail(check, DosError::kAccessDenied);
    return check;
  }
  if (is_link) {
    const LinkWalk walk = FollowLinks(check.host_path);
    if (walk == LinkWalk::kRefused) {
      Fail(check, DosError::kAccessDenied);
      return check;
    }
    if (walk == LinkWalk::kFailed) {
      FailFromErrno(check, check.host_path);
      return check;
    }
    if (check.host_path.back() == '/') {
      // The link names a directory: a write through it is refused by the
      // host (EISDIR) wherever the entry's directory exists.
      FailThroughSeparator(check);
      return check;
    }
  }
  const std::string& path = check.host_path;
  const std::string dir = HostDirectoryOf(path);
  if (stat(dir.c_str(), &info) != 0) {
    FailFromErrno(check, path);
    return check;
  }
  if (!S_ISDIR(info.st_mode)) {
    Fail(check, DosError::kPathNotFound);
    return check;
  }
  const bool exists = stat(path.c_str(), &info) == 0;
  const int stat_errno = exists ? 0 : errno;
  if (exists && S_ISDIR(info.st_mode)) {
    Fail(check, DosError::kAccessDenied);
    return check;
  }
  if (EndsWithSeparator(dos_name)) {
    Fail(check, NoDirectoryError(stat_errno, path), stat_errno);
    return check;
  }
  if (kind == CreateKind::kTruncate) {
    if (exists && !S_ISREG(info.st_mode)) Fail(check, DosError::kAccessDenied);
    return check;
  }
  if (exists) {
    if (host::Access(path.c_str(), W_OK) != 0) {
      Fail(check, DosError::kAccessDenied, errno);
      return check;
    }
    check.kept_mode = static_cast<int>(info.st_mode & 07777);
    check.kept_owner = info.st_uid;
    check.kept_group = info.st_gid;
  }
  // The new file is made beside the name and renamed onto it.
  if (host::Access(dir.c_str(), W_OK | X_OK) != 0) {
    FailFromErrno(check, path);
  }
  return check;
}

}  // namespace korvada::dos
