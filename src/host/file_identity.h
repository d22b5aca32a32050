#pragma once

#include <cstdint>

namespace korvada::host {

// What the host knows a file by, whatever name or link reaches it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A file and its size and time of last change: another version of it has
// another size or time.
struct FileVersion {
  FileIdentity identity;
  std::uint64_t size = 0;
  std::int64_t changed_seconds = 0;
  std::int64_t changed_nanoseconds = 0;
  bool operator==(const FileVersion&) const = default;
};

}  // namespace korvada::host
