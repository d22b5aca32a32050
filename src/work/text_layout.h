#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/file_identity.h"

namespace korvada {

// Where the paragraphs of the KORVADA.TXT that the collection wrote lie,
// followed line by line as it wrote them, so that the load need not look
// for them in the file again. Valid for the file as it was closed.
struct TextLayout {
  struct Paragraph {
    std::uint32_t begin;  // its first line
    std::uint32_t end;    // its closing blank line
    std::uint32_t lines;  // read for it, its closing blank line included
  };
  std::vector<Paragraph> paragraphs;
  // The file as the collection closed it; none while it is written, or
  // when the layout cannot stand for it.
  std::optional<host::FileVersion> written;

  // Follows a line written at [start, next) of the file, CR LF included.
  void AddLine(std::uint64_t start, std::uint64_t next, bool blank) {
    if (open_lines_ == 0) open_begin_ = start;
    ++open_lines_;
    fits_ = fits_ && next <= UINT32_MAX;
    if (!blank) return;
    paragraphs.push_back(Paragraph{static_cast<std::uint32_t>(open_begin_),
                                   static_cast<std::uint32_t>(start),
                                   open_lines_});
    open_lines_ = 0;
  }
  // The file is complete as `version`: the layout stands for it when every
  // line was followed into a closed paragraph.
  void Finish(const std::optional<host::FileVersion>& version) {
    if (fits_ && open_lines_ == 0) written = version;
  }

 private:
  std::uint64_t open_begin_ = 0;
  std::uint32_t open_lines_ = 0;
  bool fits_ = true;
};

}  // namespace korvada
