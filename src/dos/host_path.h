#pragma once

#include <string>
#include <string_view>

#include "dos/dos_error.h"

namespace korvada::dos {

// A DOS name mapped onto the host: `error` is kNone or the DOS error that
// the name itself causes (15 for a drive other than C:, or the error of a
// directory that had to be read for a case-blind match and could not be).
struct HostPath {
  DosError error = DosError::kNone;
  int host_errno = 0;  // of the host call behind `error`, if one failed
  std::string path;
};

// Drive letter C: is the current drive, every other drive fails with 15.
// Both separators split components, a leading one means the root, empty
// components are skipped. Each component that names an existing entry is
// taken exactly when such an entry exists, otherwise case-blind (ASCII),
// the first match in byte order winning; a missing one stays as given.
HostPath ResolveDosPath(std::string_view dos_name);

bool IsDosSeparator(char c);
// Length of the leading "X:" drive prefix of `dos_name` (0 or 2).
size_t DrivePrefixLength(std::string_view dos_name);
// The host path of directory `dir` joined with `name` ("" means here).
std::string JoinHostPath(const std::string& dir, std::string_view name);
// The directory part of a host path with its final '/' ("" for none, "/"
// for the root), and the name after it.
std::string HostDirectoryOf(const std::string& host_path);
std::string HostBaseNameOf(const std::string& host_path);
// ASCII case-blind equality, as DOS names compare.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
// The host directory that holds `host_path` ("." for a bare name) and the
// last component of it.
std::string HostDirectoryOf(const std::string& host_path);
std::string HostBaseNameOf(const std::string& host_path);

}  // namespace korvada::dos
