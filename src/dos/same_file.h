#pragma once

#include <optional>
#include <string_view>

#include "host/file_identity.h"

namespace korvada::dos {

// True when the DOS names `a` and `b` reach the same file: the same host
// entry (device and inode) when both exist; when neither does, names that
// match case-blind in the same host directory, since a file created under
// one is then found under the other; a link that leads nowhere counts as
// the name its chain ends in. A name whose drive or directory does not
// exist, or whose links may not be followed, reaches nothing.
bool NamesSameFile(std::string_view a, std::string_view b);

// The file the DOS name reaches, links followed; nothing when there is none.
std::optional<host::FileIdentity> IdentityOf(std::string_view dos_name);

}  // namespace korvada::dos
