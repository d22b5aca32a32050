#include "dos/dir_search.h"

#include <algorithm>
#include <cerrno>

#include "dos/date_time.h"
#include "dos/dos_error.h"
#include "dos/errno_map.h"
#include "dos/host_path.h"
#include "dos/wildcard.h"
#include "host/host_calls.h"
#include "host/link_rule.h"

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
bool ReadEntry(int dir_fd, const host::FileFacts& dir_facts, const char* name,
               DirEntry& entry) {
  entry.name = name;
  entry.attributes = 0;
  entry.link = false;
  host::FileFacts facts;
  if (host::StatAt(dir_fd, name, facts, false) != 0) return false;
  if (facts.IsLink()) {
    host::FileFacts target;
    if (host::MayFollowLink(facts, dir_facts, host::EffectiveUser()) &&
        host::StatAt(dir_fd, name, target, true) == 0) {
      facts = target;
      entry.link = true;
    }
  }
  entry.identity = facts.identity;
  if (facts.IsRegular()) {
    if (host::AccessAt(dir_fd, name, host::kMayWrite) != 0) {
      entry.attributes |= kReadOnly;
    }
  } else if (facts.IsDirectory()) {
    entry.attributes |= kDirectory;
  } else {
    // Also a link that leads nowhere, or that was not followed.
    entry.attributes |= kSystem;
  }
  if (CannotBeADosName(entry.name)) entry.attributes = kSystem;
  if (entry.name[0] == '.') entry.attributes |= kHidden;
  entry.stamp = DosStampFromHostTime(facts.modified_seconds);
  return true;
}

// Where `dos_pattern` splits into its directory part and its last
// component, which may hold wildcards.
size_t PatternSplit(std::string_view dos_pattern) {
  for (size_t i = dos_pattern.size(); i > DrivePrefixLength(dos_pattern); --i) {
    if (IsDosSeparator(dos_pattern[i - 1])) return i;
  }
  return DrivePrefixLength(dos_pattern);
}

}  // namespace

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
  const size_t split = PatternSplit(dos_pattern);
  host::Directory listing;
  std::string dir;
  host::FileFacts facts;
  if (const DosError error =
          OpenDirectory(dos_pattern.substr(0, split), listing, dir, facts);
      error != DosError::kNone) {
    return error;
  }
  if (const DosError error = ListMatches(
          listing, dir, facts, dos_pattern.substr(split), attribute_mask);
      error != DosError::kNone) {
    return error;
  }
  // Held while it has matches, for Listed.
  if (!matches_.empty()) {
    directory_ =
        std::make_shared<const ListedDirectory>(std::move(listing), dir);
  }
  std::sort(
      matches_.begin(), matches_.end(),
      [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return FindNext();
}

DosError DirectorySearch::OpenDirectory(std::string_view dos_dir,
                                        host::Directory& listing,
                                        std::string& host_path,
                                        host::FileFacts& facts) {
  const HostPath dir = ResolveDosPath(dos_dir);
  if (dir.error != DosError::kNone) {
    host_errno_ = dir.host_errno;
    return dir.error;
  }
  if (host::Stat(dir.path.c_str(), facts) != 0) {
    host_errno_ = errno;
    // Behind a directory that cannot be searched it may well exist.
    if (errno == EACCES) return DosError::kAccessDenied;
    if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG ||
        errno == ELOOP) {
      host_errno_ = 0;
      return DosError::kPathNotFound;
    }
    // A directory the host cannot look at (EIO, say) is there all the
    // same: passing over it would lose its files.
    return DosError::kDiskReadError;
  }
  if (!facts.IsDirectory()) return DosError::kPathNotFound;
  if (!listing.Open(dir.path.c_str())) return FailFromErrno(errno, dir.path);
  // The facts of the directory opened, for the links in it.
  if (host::StatOpen(listing.fd(), facts) != 0) {
    return FailFromErrno(errno, dir.path);
  }
  host_path = dir.path;
  return DosError::kNone;
}

DosError DirectorySearch::ListMatches(host::Directory& listing,
                                      const std::string& dir,
                                      const host::FileFacts& dir_facts,
                                      std::string_view name_pattern,
                                      std::uint8_t attribute_mask) {
  while (const char* name = listing.Next()) {
    const std::string_view view = name;
    if (view == "." || view == "..") continue;
    if (!MatchesPattern(view, name_pattern)) continue;
    DirEntry entry;
    if (!ReadEntry(listing.fd(), dir_facts, name, entry)) {
      // Names listed but not to be looked at: the directory cannot be
      // searched, and its files would be lost without a word.
      if (errno == EACCES) return FailFromErrno(EACCES, dir);
      continue;
    }
    if (AttributesMatch(entry.attributes, attribute_mask)) {
      matches_.push_back(std::move(entry));
    }
  }
  const int read_errno = errno;
  // A listing cut short would pass over files as if they were not there.
  if (read_errno != 0) {
    FailFromErrno(read_errno, dir);
    return DosError::kDiskReadError;
  }
  return DosError::kNone;
}

DosError DirectorySearch::FindNext() {
  if (next_ >= matches_.size()) return DosError::kNoMoreFiles;
  ++next_;
  return DosError::kNone;
}

}  // namespace korvada::dos
