#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "host/mapped_file.h"

namespace korvada::dos {

// A text file mapped into memory whose lines all end with CR LF, as the
// run's own work files are written: its lines can be used where they lie,
// with no copy of their own. Made by DosTextReader::MapPlainLines.
class MappedLines {
 public:
  // The whole file.
  std::string_view text() const { return file_.text(); }
  // See MappedFile::LetGo.
  void LetGo() { file_.LetGo(); }
  size_t lines() const { return starts_.size() - 1; }
  // Where line i starts; line_start(lines()) is the end of the file.
  std::uint32_t line_start(size_t i) const { return starts_[i]; }
  // Line i without its CR LF.
  std::string_view line(size_t i) const {
    return text().substr(starts_[i], starts_[i + 1] - starts_[i] - 2);
  }

 private:
  friend class DosTextReader;
  MappedLines() = default;
  // The file open on `fd`, of `size` bytes, if it holds only lines of at
  // most `width` bytes each ended by CR LF, with no other CR, LF or Ctrl-Z;
  // otherwise, or when the host cannot map it, nothing.
  static std::optional<MappedLines> Map(int fd, std::uint64_t size,
                                        size_t width);

  host::MappedFile file_;
  std::vector<std::uint32_t> starts_{0};
};

}  // namespace korvada::dos
