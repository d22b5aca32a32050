#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/dos_error.h"
#include "host/file_identity.h"
#include "host/host_calls.h"

namespace korvada::dos {

// DOS attribute bits of a directory entry.
enum Attribute : std::uint8_t {
  kReadOnly = 0x01,
  kHidden = 0x02,
  kSystem = 0x04,
  kVolumeLabel = 0x08,
  kDirectory = 0x10,
  kArchive = 0x20,
};

// Mask 0 finds ordinary files only; 0x3F finds every kind of entry.
constexpr std::uint8_t kOrdinaryFilesOnly = 0x00;
constexpr std::uint8_t kAnyEntry =
    kReadOnly | kHidden | kSystem | kVolumeLabel | kDirectory | kArchive;
static_assert(kAnyEntry == 0x3F);

struct DirEntry {
  std::string name;  // the host name of the entry
  std::uint32_t stamp = 0;
  std::uint8_t attributes = 0;
  host::FileIdentity identity;  // of what it leads to, links followed
  bool link = false;            // a symbolic link that the search followed
};

// The directory a search listed, held open for as long as anyone holds
// it: its entries are opened relative to it, by the names it listed, so
// that a name is never mapped onto the host a second time.
class ListedDirectory {
 public:
  ListedDirectory(host::Directory directory, std::string host_path)
      : directory_(std::move(directory)), host_path_(std::move(host_path)) {}

  int fd() const { return directory_.fd(); }
  // Where it was when it was opened: for the error numbers only.
  const std::string& host_path() const { return host_path_; }

 private:
  host::Directory directory_;
  std::string host_path_;
};

// One entry as its search listed it: enough to open that entry, and only
// that one (see DosTextReader).
struct ListedFile {
  std::shared_ptr<const ListedDirectory> directory;
  std::string host_name;
  bool through_link = false;  // the listing followed a link there
  std::string dos_name;       // what messages call it
};

// Hidden, system and directory entries match only when the mask has their
// bit; ordinary, read-only and archived files always match.
constexpr bool AttributesMatch(std::uint8_t attributes, std::uint8_t mask) {
  return (attributes & (kHidden | kSystem | kDirectory) & ~mask) == 0;
}

// FindFirst/FindNext over one directory. A name holding a control
// character (below 0x20, or 0x7F) or a `\` can be no DOS name: such an
// entry is a system file, and so is a link that host::MayFollowLink refuses
// (another user's, in a shared directory). The matches come in ascending byte
// order of their host names. Errors: 3 when the directory part is missing
// or not a directory, 5 when it cannot be read or searched (or lies behind
// one that cannot), 100 when reading it or looking at it fails otherwise,
// 15 for a bad drive, 18 when nothing (more) matches.
class DirectorySearch {
 public:
  // kNone when `entry()` holds the first match, otherwise the DOS error.
  DosError FindFirst(std::string_view dos_pattern, std::uint8_t attribute_mask);
  // kNone when `entry()` holds the next match, otherwise kNoMoreFiles.
  DosError FindNext();
  const DirEntry& entry() const { return matches_[next_ - 1]; }
  // The current entry as listed, to be opened as `dos_name`.
  ListedFile Listed(std::string dos_name) const {
    return ListedFile{directory_, entry().name, entry().link,
                      std::move(dos_name)};
  }
  // The errno of the host call behind FindFirst's error, 0 when none failed.
  int host_errno() const { return host_errno_; }

 private:
  DosError FailFromErrno(int error_number, const std::string& dir);
  // The steps of FindFirst: the directory `dos_dir` names opened as
  // `listing`, with its host path and facts; then its entries that match
  // `name_pattern` and the mask, into matches_.
  DosError OpenDirectory(std::string_view dos_dir, host::Directory& listing,
                         std::string& host_path, host::FileFacts& facts);
  DosError ListMatches(host::Directory& listing, const std::string& dir,
                       const host::FileFacts& dir_facts,
                       std::string_view name_pattern,
                       std::uint8_t attribute_mask);

  std::vector<DirEntry> matches_;
  // Held while it has matches, for Listed.
  std::shared_ptr<const ListedDirectory> directory_;
  size_t next_ = 0;
  int host_errno_ = 0;
};

}  // namespace korvada::dos
