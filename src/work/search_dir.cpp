/*
 * Turns the result of starting a directory search into the three answers a caller can go on with,
 * and ends the run on the rest. RequireASearchDir relies on the same mapping, so a directory
 * without ordinary files still counts as existing.
 */
#include "work/search_dir.h"

#include <algorithm>

#include "dos/warning.h"

namespace korvada {

dos::DosError FindFirstInSearchDir(dos::DirectorySearch& search,
                                   const std::string& dir) {
  // Plain joining: `dir` must already end in its backslash, as the entries of SearchDirs do.
  const std::string pattern = dir + "*.*";
  const dos::DosError found =
      search.FindFirst(pattern, dos::kOrdinaryFilesOnly);
  switch (found) {
    case dos::DosError::kNone:
    case dos::DosError::kNoMoreFiles:
      return found;
    case dos::DosError::kFileNotFound:  // gone between its look-up and open
    case dos::DosError::kPathNotFound:
    case dos::DosError::kInvalidDrive:
      return dos::DosError::kPathNotFound;
    default:
      dos::RaiseRunTimeError(found, dos::Operation::kSearching, pattern,
                             search.host_errno());
  }
}

bool IsOwnFile(const dos::DirEntry& entry,
               const std::vector<host::FileIdentity>& own) {
  return std::find(own.begin(), own.end(), entry.identity) != own.end();
}

void RequireASearchDir(const std::vector<std::string>& dirs) {
  dos::DirectorySearch search;
  for (const std::string& dir : dirs) {
    // One existing directory is enough; missing ones passed before it are not warned of here.
    if (FindFirstInSearchDir(search, dir) != dos::DosError::kPathNotFound) {
      return;
    }
  }
  for (const std::string& dir : dirs) WarnSearchDirMissing(dir);
  // `dirs` must not be empty: with no entry both loops fall through to front().
  dos::RaiseRunTimeError(dos::DosError::kPathNotFound,
                         dos::Operation::kSearching, dirs.front() + "*.*");
}

void WarnSearchDirMissing(const std::string& dir) {
  dos::WriteWarning("search directory " + dir + " not found");
}

}  // namespace korvada
