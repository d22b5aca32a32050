#include "dos/mapped_lines.h"

#include <sys/mman.h>

#include <limits>
#include <utility>

#include "dos/line_stops.h"

namespace korvada::dos {

MappedLines::MappedLines(MappedLines&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)),
      starts_(std::exchange(other.starts_, {0})) {}

MappedLines& MappedLines::operator=(MappedLines&& other) noexcept {
  if (this != &other) {
    Unmap();
    base_ = std::exchange(other.base_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, false);
    starts_ = std::exchange(other.starts_, {0});
  }
  return *this;
}

MappedLines::~MappedLines() { Unmap(); }

void MappedLines::Unmap() {
  if (mapped_) munmap(const_cast<char*>(base_), size_);
  base_ = nullptr;
  size_ = 0;
  mapped_ = false;
}

bool MappedLines::FindLines(size_t width) {
  starts_.reserve(size_ / 32 + 1);
  const char* const end = base_ + size_;
  for (const char* line = base_; line != end;) {
    const char* stop = FindLineStop(line, end);
    if (end - stop < 2 || stop[0] != '\r' || stop[1] != '\n' ||
        static_cast<size_t>(stop - line) > width) {
      return false;
    }
    line = stop + 2;
    starts_.push_back(static_cast<std::uint32_t>(line - base_));
  }
  return true;
}

std::optional<MappedLines> MappedLines::Over(std::string_view text,
                                             size_t width) {
  MappedLines lines;
  if (text.size() >= std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  lines.base_ = text.data();
  lines.size_ = text.size();
  if (!lines.FindLines(width)) return std::nullopt;
  return lines;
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
  mapped.mapped_ = true;
  if (!mapped.FindLines(width)) return std::nullopt;
  return mapped;
}

}  // namespace korvada::dos
