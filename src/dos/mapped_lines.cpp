/*
 * Maps files read-only and, for text, finds where each line starts in one pass over the mapping.
 * MappedFile owns the mapping and hands it on when moved. MappedLines takes it over and adds the
 * line offsets, or gives up the whole file at the first line that breaks the CR LF form or the
 * width.
 */
#include "dos/mapped_lines.h"

#include <sys/mman.h>

#include <limits>
#include <utility>

#include "dos/line_stops.h"
#include "dos/release_behind.h"

namespace korvada::dos {

MappedFile::MappedFile(MappedFile&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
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
  if (base_ != nullptr) munmap(const_cast<char*>(base_), size_);
  base_ = nullptr;
  size_ = 0;
}

std::optional<MappedFile> MappedFile::Map(int fd, std::uint64_t size) {
  MappedFile mapped;
  // mmap refuses a length of zero, so an empty file is held as a null base, which Unmap skips.
  if (size == 0) return mapped;
  // Line starts are kept in 32 bits, and the last of them equals the size.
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
  return mapped;
}

std::optional<MappedLines> MappedLines::Map(int fd, std::uint64_t size,
                                            size_t width) {
  std::optional<MappedFile> file = MappedFile::Map(fd, size);
  if (!file) return std::nullopt;
  MappedLines mapped;
  mapped.file_ = std::move(*file);
  const std::string_view text = mapped.file_.text();
  mapped.starts_.reserve(text.size() / 32 + 1);
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* line = begin;
  bool plain = true;
  ForEachLineStop(begin, end, [&](const char* stop) {
    // For AB CR LF C CR LF the stops are at 2, 3, 5 and 6. The CR at 2 moves line to 4, so the LF
    // at 3 is passed over here; starts_ ends as 0, 4, 7, which is two lines.
    if (stop + 1 == line && *stop == '\n') return true;  // of a CR LF
    if (*stop != '\r' || end - stop < 2 || stop[1] != '\n' ||
        static_cast<size_t>(stop - line) > width) {
      plain = false;
      return false;
    }
    line = stop + 2;
    mapped.starts_.push_back(static_cast<std::uint32_t>(line - begin));
    return true;
  });
  // The last line, too, must end with its CR LF.
  if (!plain || line != end) return std::nullopt;
  return mapped;
}

}  // namespace korvada::dos
