#pragma once

#include <cstdint>

#include "host/file_identity.h"

namespace korvada::host {

// A user or group of the host, as its numbers.
using UserId = std::uint32_t;
using GroupId = std::uint32_t;

enum class FileKind : std::uint8_t {
  kRegular,
  kDirectory,
  kLink,   // only from the calls that do not follow links
  kOther,  // a FIFO, a socket, a device
};

// What the host says of a file (stat): the floors above read these, never
// the host's own record.
struct FileFacts {
  FileKind kind = FileKind::kOther;
  std::uint32_t permissions = 0;  // the mode's low 12 bits, sticky included
  UserId owner = 0;
  GroupId group = 0;
  std::uint64_t size = 0;
  FileIdentity identity;
  std::int64_t modified_seconds = 0;  // since 1970, UTC
  std::int64_t modified_nanoseconds = 0;

  bool IsRegular() const { return kind == FileKind::kRegular; }
  bool IsDirectory() const { return kind == FileKind::kDirectory; }
  bool IsLink() const { return kind == FileKind::kLink; }
  // The file as it is now: another version has another size or time.
  FileVersion Version() const {
    return FileVersion{identity, size, modified_seconds, modified_nanoseconds};
  }
};

// Permission bits of FileFacts::permissions.
constexpr std::uint32_t kSticky = 01000;
constexpr std::uint32_t kOthersMayWrite = 00002;

}  // namespace korvada::host
