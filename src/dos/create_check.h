#pragma once

#include <string>
#include <string_view>

#include "dos/dos_error.h"
#include "host/file_facts.h"

namespace korvada::dos {

// How a file is going to be created.
enum class CreateKind {
  kTruncate,  // opened under its name and cut to nothing
  kReplace,   // written beside its name and renamed onto it when complete
};

// What creating a DOS name would meet, found before anything is opened.
struct CreateCheck {
  DosError error = DosError::kNone;  // what the create would fail with
  int host_errno = 0;  // of the host call behind `error`, if one failed
  // Where the file goes: for kReplace, through the links the name is.
  std::string host_path;
  // kReplace: the permissions, owner and group of the file replaced.
  int kept_mode = -1;
  host::UserId kept_owner = 0;
  host::GroupId kept_group = 0;
};

// The checks, in this order: the drive (15); the directory part, with the
// error the host gives for it (3 when it is missing or not a directory, 5
// when it cannot be searched); a name ending in a separator is the entry it
// names, so an existing directory gives 5 and anything else 3; an existing
// directory (5); then for kTruncate an existing entry that is not a regular
// file (5: opening a FIFO or a device could block or never end), for
// kReplace an existing file the process may not write and a directory it
// may not write (5). For kTruncate a symbolic link at the name is refused
// (5), whatever it leads to; for kReplace it is followed (FollowLinks: a
// link another user planted in a shared directory is refused with 5, and
// one whose text ends in a separator as the host refuses a create through
// it), and the checks are made on the file it leads to.
CreateCheck CheckCreatable(std::string_view dos_name, CreateKind kind);

}  // namespace korvada::dos
