#pragma once

#include <sys/stat.h>

namespace korvada::dos {

// Whether the run may follow the symbolic link whose own facts (lstat) are
// `link`, found in the directory whose facts are `directory`. In a
// directory that is sticky and writable by others, anyone may plant a link
// that leads where they could not go themselves: there a link is followed
// only when its owner is the run's effective user or the directory's owner
// (the rule of Linux's fs.protected_symlinks, whatever the host sets).
// Everywhere else every link is followed.
bool LinkMayBeFollowed(const struct stat& link, const struct stat& directory);

}  // namespace korvada::dos
