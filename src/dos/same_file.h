#pragma once

#include <string_view>

namespace korvada::dos {

// True when the DOS names `a` and `b` reach the same file: the same host
// entry (device and inode) when both exist; when neither does, names that
// match case-blind in the same host directory, since a file created under
// one is then found under the other. A name whose drive or directory does
// not exist reaches nothing.
bool NamesSameFile(std::string_view a, std::string_view b);

}  // namespace korvada::dos
