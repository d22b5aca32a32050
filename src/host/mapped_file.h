#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvada::host {

// A whole file mapped read-only into memory.
class MappedFile {
 public:
  MappedFile() = default;  // empty
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  ~MappedFile();

  // The file open on `fd`, of `size` bytes; nothing when the host cannot
  // map it (or it is 4 GiB or more).
  static std::optional<MappedFile> Map(int fd, std::uint64_t size);

  std::string_view text() const { return {base_, size_}; }
  // Unmaps it by UnmapBehind, leaving it empty: for the last mappings of a
  // run. One undone while another is mapped would hold both in memory.
  void LetGo();

 private:
  void Unmap();

  const char* base_ = nullptr;
  size_t size_ = 0;
};

}  // namespace korvada::host
