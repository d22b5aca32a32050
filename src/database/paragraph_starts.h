#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "database/paragraph_spans.h"
#include "dos/text_reader.h"

namespace korvada {

// Slow mode: where each paragraph of KORVADA.TXT starts in the file. Given
// the spans of a loaded text that was the file itself, they are known
// without a scan; otherwise the file is scanned for them as far as they
// are asked for, each byte once over the whole run.
class ParagraphStarts {
 public:
  // `in_file`, if given, is where the paragraphs of `file` lie in it, and
  // `file_end` where the text they were found in ends; it must outlive
  // this.
  ParagraphStarts(dos::DosTextReader& file, const ParagraphSpans* in_file,
                  std::uint64_t file_end)
      : file_(file), in_file_(in_file), file_end_(file_end) {}

  // The offset where paragraph `n` (at least 1) starts, or the end of the
  // file when it has fewer paragraphs.
  std::uint64_t Start(std::uint32_t n);
  // Where paragraph `n` starts and how many bytes it spans.
  std::pair<std::uint64_t, std::uint64_t> Range(std::uint32_t n);

 private:
  dos::DosTextReader& file_;
  const ParagraphSpans* in_file_;
  std::uint64_t file_end_;
  // Scanned: starts_[p - 1] is where paragraph p starts.
  std::vector<std::uint64_t> starts_{0};
  std::optional<std::uint64_t> end_offset_;
};

}  // namespace korvada
