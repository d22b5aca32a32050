#pragma once

#include <cstdint>

namespace korvada::dos {

// What the host knows a file by, whatever name or link reaches it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

}  // namespace korvada::dos
