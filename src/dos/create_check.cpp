#include "dos/create_check.h"

#include <cerrno>

#include "dos/errno_map.h"
#include "dos/follow_links.h"
#include "dos/host_path.h"
#include "host/host_calls.h"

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
  host::FileFacts facts;
  if (host::Stat(HostDirectoryOf(entry).c_str(), facts) != 0) {
    FailFromErrno(check, entry);
  } else if (!facts.IsDirectory()) {
    Fail(check, DosError::kPathNotFound, ENOTDIR);
  } else {
    Fail(check, DosError::kAccessDenied, EISDIR);
  }
}

// The step for a symbolic link at the name: for kTruncate it is refused,
// for kReplace followed to where the file goes. False when the check has
// failed.
bool FollowLinkAtName(CreateCheck& check, CreateKind kind) {
  host::FileFacts facts;
  if (host::LinkStat(check.host_path.c_str(), facts) != 0 || !facts.IsLink()) {
    return true;
  }
  if (kind == CreateKind::kTruncate) {
    // A work file is never written through a link it did not make.
    Fail(check, DosError::kAccessDenied);
    return false;
  }
  const LinkWalk walk = FollowLinks(check.host_path);
  if (walk == LinkWalk::kRefused) {
    Fail(check, DosError::kAccessDenied);
    return false;
  }
  if (walk == LinkWalk::kFailed) {
    FailFromErrno(check, check.host_path);
    return false;
  }
  if (check.host_path.back() == '/') {
    // The link names a directory: a write through it is refused by the
    // host (EISDIR) wherever the entry's directory exists.
    FailThroughSeparator(check);
    return false;
  }
  return true;
}

// The step for the directory the file goes in: it must be one.
bool CheckDirectory(CreateCheck& check, const std::string& dir) {
  host::FileFacts facts;
  if (host::Stat(dir.c_str(), facts) != 0) {
    FailFromErrno(check, check.host_path);
    return false;
  }
  if (!facts.IsDirectory()) {
    Fail(check, DosError::kPathNotFound);
    return false;
  }
  return true;
}

// The step for a file kReplace replaces: the process must be able to
// write it, and the new one keeps its permissions, owner and group.
void CheckReplaced(CreateCheck& check, const host::FileFacts& replaced) {
  if (host::Access(check.host_path.c_str(), host::kMayWrite) != 0) {
    Fail(check, DosError::kAccessDenied, errno);
    return;
  }
  check.kept_mode = static_cast<int>(replaced.permissions);
  check.kept_owner = replaced.owner;
  check.kept_group = replaced.group;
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
  if (!FollowLinkAtName(check, kind)) return check;
  const std::string& path = check.host_path;
  const std::string dir = HostDirectoryOf(path);
  if (!CheckDirectory(check, dir)) return check;
  host::FileFacts facts;
  const bool exists = host::Stat(path.c_str(), facts) == 0;
  const int stat_errno = exists ? 0 : errno;
  if (exists && facts.IsDirectory()) {
    Fail(check, DosError::kAccessDenied);
    return check;
  }
  if (EndsWithSeparator(dos_name)) {
    Fail(check, NoDirectoryError(stat_errno, path), stat_errno);
    return check;
  }
  if (kind == CreateKind::kTruncate) {
    if (exists && !facts.IsRegular()) Fail(check, DosError::kAccessDenied);
    return check;
  }
  if (exists) {
    CheckReplaced(check, facts);
    if (check.error != DosError::kNone) return check;
  }
  // The new file is made beside the name and renamed onto it.
  if (host::Access(dir.c_str(), host::kMayWrite | host::kMaySearch) != 0) {
    FailFromErrno(check, path);
  }
  return check;
}

}  // namespace korvada::dos
