#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace korvada::dos {

// A whole file mapped read-only into memory. Made by
// DosTextReader::MapWhole.
class MappedFile {
 public:
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  ~MappedFile();

  std::string_view text() const { return {base_, size_}; }
  // Unmaps it by UnmapBehind, leaving it empty: for the last mappings of a
  // run. One undone while another is mapped would hold both in memory.
  void LetGo();

 private:
  friend class DosTextReader;
  friend class MappedLines;
  MappedFile() = default;
  // The file open on `fd`, of `size` bytes; nothing when the host cannot
  // map it.
  static std::optional<MappedFile> Map(int fd, std::uint64_t size);
  void Unmap();

  const char* base_ = nullptr;
  size_t size_ = 0;
};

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

  MappedFile file_;
  std::vector<std::uint32_t> starts_{0};
};

}  // namespace korvada::dos
