/*
 * Turns a host errno into a DOS error, by a look at the parent directory for ENOENT and by a table
 * for the rest.
 */
#include "dos/errno_map.h"

#include <cerrno>
#include <string_view>

#include "dos/dos_error.h"
#include "host/host_calls.h"

namespace korvada::dos {

namespace {

struct ErrnoEntry {
  int error_number;
  DosError dos_error;
};

// EIO counts as a write error here, so the directory search returns kDiskReadError itself where a
// listing breaks off.
constexpr ErrnoEntry kErrnoTable[] = {
    {ENOTDIR, DosError::kPathNotFound},
    {ENAMETOOLONG, DosError::kPathNotFound},
    {ELOOP, DosError::kPathNotFound},
    {EACCES, DosError::kAccessDenied},
    {EPERM, DosError::kAccessDenied},
    {EROFS, DosError::kAccessDenied},
    {EISDIR, DosError::kAccessDenied},
    {ETXTBSY, DosError::kAccessDenied},
    {EEXIST, DosError::kAccessDenied},
    {EMFILE, DosError::kTooManyOpenFiles},
    {ENFILE, DosError::kTooManyOpenFiles},
    {ENOSPC, DosError::kDiskWriteError},
    {EFBIG, DosError::kDiskWriteError},
    {EIO, DosError::kDiskWriteError},
};

// Trailing slashes go first, so "/a/b/" has the parent "/a". A bare name has ".", and "/a" keeps
// its one slash, as cutting there would leave an empty path.
bool ParentDirectoryExists(const std::string& host_path) {
  std::string_view path = host_path;
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  const std::string parent =
      slash == std::string_view::npos
          ? std::string(".")
          : std::string(path.substr(0, slash == 0 ? 1 : slash));
  host::FileFacts facts;
  return host::Stat(parent.c_str(), facts) == 0 && facts.IsDirectory();
}

}  // namespace

DosError DosErrorFromErrno(int error_number, const std::string& host_path) {
  // ENOENT alone does not tell a missing file from a missing directory.
  if (error_number == ENOENT) {
    return ParentDirectoryExists(host_path) ? DosError::kFileNotFound
                                            : DosError::kPathNotFound;
  }
  for (const ErrnoEntry& entry : kErrnoTable) {
    if (entry.error_number == error_number) return entry.dos_error;
  }
  // An errno not in the table still counts as a failure.
  return DosError::kAccessDenied;
}

}  // namespace korvada::dos
