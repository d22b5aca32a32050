#include "dos/dir_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "dos/date_time.h"
#include "dos/dos_error.h"
#include "dos/errno_map.h"
#include "dos/host_calls.h"
#include "dos/host_path.h"
#include "dos/link_rule.h"
#include "dos/wildcard.h"

namespace korvada::dos {

namespace {

// A name DOS could not hold: a line end in it would reach the footers and
// the console, and a `\` would make DOS read it as a path, which could
// lead out of the directory that was searched.
bool CannotBeADosName(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == '\\';
  });
}

// The attributes and stamp of the entry `name` of `dir`, whose own facts
// are `dir_info`; false when the entry is gone or cannot be looked at
// (errno tells which).
bool ReadEntry(const ListedDirectory& dir, const struct stat& dir_info,
               const char* name, DirEntry& entry) {
  entry.name = name;
  entry.attributes = 0;
  entry.link = false;
  struct stat info;
  if (host::StatAt(dir.fd(), name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return false;
  }
  if (S_ISLNK(info.st_mode)) {
    struct stat target;
    if (MayFollowLink(info, dir_info, host::EffectiveUser()) &&
        host::StatAt(dir.fd(), name, &target, 0) == 0) {
      info = target;
      entry.link = true;
    }
  }
  entry.identity = FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                                static_cast<std::uint64_t>(info.st_ino)};
  if (S_ISREG(info.st_mode)) {
    if (host::AccessAt(dir.fd(), name, W_OK) != 0) {
      entry.attributes |= kReadOnly;
    }
  } else if (S_ISDIR(info.st_mode)) {
    entry.attributes |= kDirectory;
  } else {
    // Also a link that leads nowhere, or that was not followed.
    entry.attributes |= kSystem;
  }
  if (CannotBeADosName(entry.name)) entry.attributes = kSystem;
  if (entry.name[0] == '.') entry.attributes |= kHidden;
  entry.stamp = DosStampFromHostTime(info.st_mtime);
  return true;
}

}  // namespace

ListedDirectory::ListedDirectory(DIR* handle, std::string host_path)
    : handle_(handle), host_path_(std::move(host_path)) {}

ListedDirectory::~ListedDirectory() { closedir(handle_); }

DosError DirectorySearch::FailFromErrno(int error_number,
                                        const std::string& dir) {
  matches_.clear();
  directory_.reset();
  host_errno_ = error_number;
  return DosErrorFromErrno(error_number, dir);
}

DosError DirectorySearch::FindFirst(std::string_view dos_pattern,
                                    std::uint8_t attribute_mask) {
  matches_.clear();
  directory_.reset();
  next_ = 0;
  host_errno_ = 0;
  size_t split = DrivePrefixLength(dos_pattern);
  for (size_t i = dos_pattern.size(); i > split; --i) {
    if (IsDosSeparator(dos_pattern[i - 1])) {
      split = i;
      break;
    }
  }
  const std::string_view name_pattern = dos_pattern.substr(split);
  const HostPath dir = ResolveDosPath(dos_pattern.substr(0, split));
  if (dir.error != DosError::kNone) {
    host_errno_ = dir.host_errno;
    return dir.error;
  }

  struct stat info;
  if (stat(dir.path.c_str(), &info) != 0) {
    // Behind a directory that cannot be searched it may well exist.
    if (errno != EACCES) return DosError::kPathNotFound;
    host_errno_ = errno;
    return DosError::kAccessDenied;
  }
  if (!S_ISDIR(info.st_mode)) return DosError::kPathNotFound;
  DIR* handle = host::OpenDirectory(dir.path.c_str());
  if (handle == nullptr) return FailFromErrno(errno, dir.path);
  directory_ = std::make_shared<const ListedDirectory>(handle, dir.path);
  // The facts of the directory opened, for the links in it.
  if (fstat(directory_->fd(), &info) != 0) {
    return FailFromErrno(errno, dir.path);
  }
  while (const dirent* raw = host::ReadDirectory(handle)) {
    const std::string_view name = raw->d_name;
    if (name == "." || name == "..") continue;
    if (!MatchesPattern(name, name_pattern)) continue;
    DirEntry entry;
    if (!ReadEntry(*directory_, info, raw->d_name, entry)) {
      // Names listed but not to be looked at: the directory cannot be
      // searched, and its files would be lost without a word.
      if (errno == EACCES) return FailFromErrno(EACCES, dir.path);
      continue;
    }
    if (AttributesMatch(entry.attributes, attribute_mask)) {
      matches_.push_back(std::move(entry));
    }
  }
  const int read_errno = errno;
  // A listing cut short would pass over files as if they were not there.
  if (read_errno != 0) {
    FailFromErrno(read_errno, dir.path);
    return DosError::kDiskReadError;
  }
  if (matches_.empty()) directory_.reset();
  std::sort(
      matches_.begin(), matches_.end(),
      [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return FindNext();
}

DosError DirectorySearch::FindNext() {
  if (next_ >= matches_.size()) return DosError::kNoMoreFiles;
  ++next_;
  return DosError::kNone;
}

}  // namespace korvada::dos
