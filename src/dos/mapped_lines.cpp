/*
 * Maps a file and notes where its lines start in one pass, giving up at the first stop that breaks
 * the CR LF form.
 */
#include "dos/mapped_lines.h"

#include <utility>

#include "dos/line_stops.h"

namespace korvada::dos {

std::optional<MappedLines> MappedLines::Map(int fd, std::uint64_t size,
                                            size_t width) {
  std::optional<host::MappedFile> file = host::MappedFile::Map(fd, size);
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
    // The LF of an accepted pair is reported as a stop of its own: in `AB` CR LF, the CR at 2
    // moves `line` to 4, and the LF at 3 is passed over.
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
