#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace korvada::dos {

// The rule of Linux's fs.protected_symlinks, applied whatever the host's
// setting: a symbolic link in a directory that is sticky and writable by
// others is followed only when its owner is the effective user or the
// directory's owner, so a link another user planted in a shared directory
// cannot lead the run to a file of its choosing. `link` is the lstat of the
// link, `directory` that of the directory that holds it.
bool MayFollowLink(const struct stat& link, const struct stat& directory,
                   uid_t effective_user);

}  // namespace korvada::dos
