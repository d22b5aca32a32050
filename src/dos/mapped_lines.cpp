#include "dos/mapped_lines.h"

#include <sys/mman.h>

#include <limits>
#include <utility>

#include "dos/line_stops.h"

namespace korvada::dos {

MappedLines::MappedLines(MappedLines&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      starts_(std::exchange(other.starts_, {0})) {}

MappedLines& MappedLines::operator=(MappedLines&& other) noexcept {
  if (this != &other) {
    Unmap();
    base_ = std::exchange(other.base_, nullptr);
    size_ = std::exchange(other.size_, 0);
    starts_ = std::exchange(other.starts_, {0});
  }
  return *this;
}

MappedLines::~MappedLines() { Unmap(); }

void MappedLines::Unmap() {
  if (base_ != nullptr) munmap(const_cast<char*>(base_), size_);
  base_ = nullptr;
  size_ = 0;
}

std::optional<MappedLines> MappedLines::Map(int fd, std::uint64_t size,
                                            size_t width) {
  MappedLines mapped;
  if (size == 0) return mapped;
  if (size >= std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
  flags |= MAP_POPULATE;  // one call maps every page, not a fault each
#endif
  void* base =
      mmap(nullptr, static_cast<size_t>(size), PROT_READ, flags, fd, 0);
  if (base == MAP_FAILED) return std::nullopt;
  mapped.base_ = static_cast<const char*>(base);
  mapped.size_ = static_cast<size_t>(size);
  mapped.starts_.reserve(mapped.size_ / 32 + 1);
  const char* const end = mapped.base_ + mapped.size_;
  for (const char* line = mapped.base_; line != end;) {
    const char* stop = FindLineStop(line, end);
    if (end - stop < 2 || stop[0] != '\r' || stop[1] != '\n' ||
        static_cast<size_t>(stop - line) > width) {
      return std::nullopt;
    }
    line = stop + 2;
    mapped.starts_.push_back(static_cast<std::uint32_t>(line - mapped.base_));
  }
  return mapped;
}

}  // namespace korvada::dos
