#pragma once

#include "host/file_facts.h"

namespace korvada::host {

// The rule of Linux's fs.protected_symlinks, applied whatever the host's
// setting: a symbolic link in a directory that is sticky and writable by
// others is followed only when its owner is the effective user or the
// directory's owner, so a link another user planted in a shared directory
// cannot lead the run to a file of its choosing. `link` is the facts of the
// link itself, `directory` those of the directory that holds it.
bool MayFollowLink(const FileFacts& link, const FileFacts& directory,
                   UserId effective_user);

}  // namespace korvada::host
