/*
 * Owns one read-only mapping and undoes it once: a move empties its source, and both ways of
 * unmapping reset the fields, so the destructor then finds nothing left.
 */
#include "host/mapped_file.h"

#include <limits>
#include <utility>

#include "host/host_calls.h"
#include "host/release_behind.h"

namespace korvada::host {

MappedFile::MappedFile(MappedFile&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    // The old mapping goes first, while its address is still known.
    Unmap();
    base_ = std::exchange(other.base_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

MappedFile::~MappedFile() { Unmap(); }

void MappedFile::LetGo() {
  UnmapBehind(base_, size_);
  base_ = nullptr;
  size_ = 0;
}

void MappedFile::Unmap() {
  if (base_ != nullptr) host::Unmap(base_, size_);
  base_ = nullptr;
  size_ = 0;
}

std::optional<MappedFile> MappedFile::Map(int fd, std::uint64_t size) {
  MappedFile mapped;
  // An empty file succeeds with a null base, since mmap refuses a length of zero.
  if (size == 0) return mapped;
  // The largest size mapped is 4294967294 bytes; 4294967295 is already refused.
  if (size >= std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  const char* base = MapReadOnly(fd, static_cast<size_t>(size));
  if (base == nullptr) return std::nullopt;
  mapped.base_ = base;
  mapped.size_ = static_cast<size_t>(size);
  return mapped;
}

}  // namespace korvada::host
