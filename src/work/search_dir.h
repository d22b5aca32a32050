#pragma once

#include <string>
#include <vector>

#include "dos/dir_search.h"
#include "dos/dos_error.h"

namespace korvada {

// Starts the search of one search directory, `dir` + "*.*" for ordinary
// files, as the up-to-date test and the collection both walk them.
// kNone: `search.entry()` holds the first match; kNoMoreFiles: the
// directory holds no ordinary file; kPathNotFound: there is no such
// directory (also on a drive that does not exist), which is skipped. Any
// other failure, such as a directory that cannot be read (5), ends the run
// while searching `dir`*.*: skipping it would leave its bulletins out of
// the database of a run that ends normally.
dos::DosError FindFirstInSearchDir(dos::DirectorySearch& search,
                                   const std::string& dir);

// True when `entry` is one of `own` (see OwnFiles): passed over as if it
// were hidden.
bool IsOwnFile(const dos::DirEntry& entry,
               const std::vector<host::FileIdentity>& own);

// Ends the run while searching the first one's *.* when not one of the
// search directories exists (each is warned of first): such a run is a
// mistake, and would replace the database with an empty one.
void RequireASearchDir(const std::vector<std::string>& dirs);

// The standard-error warning for a search directory that does not exist.
void WarnSearchDirMissing(const std::string& dir);

}  // namespace korvada
