#pragma once

#include <string>
#include <string_view>

#include "dos/dos_error.h"

namespace korvada::dos {

// How a file is going to be created.
enum class CreateKind {
  kTruncate,  // opened under its name and cut to nothing
  kReplace,   // written beside its name and renamed onto it when complete
};

// What creating a DOS name would meet, found before anything is opened.
struct CreateCheck {
  DosError error = DosError::kNone;  // what the create would fail with
  std::string host_path;
  int kept_mode = -1;  // kReplace: the permissions of the file replaced
};

// The checks, in this order: the drive (15); the directory part, with the
// error the host gives for it (3 when it is missing or not a directory, 5
// when it cannot be searched); a name ending in a separator is the entry it
// names, so an existing directory gives 5 and anything else 3; an existing
// directory (5); then for kTruncate an existing entry that is not a regular
// file (5: opening a FIFO or a device could block or never end), for
// kReplace an existing file the process may not write and a directory it
// may not write (5).
CreateCheck CheckCreatable(std::string_view dos_name, CreateKind kind);

}  // namespace korvada::dos
