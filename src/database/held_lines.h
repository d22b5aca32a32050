#pragma once

#include <cstdint>
#include <string_view>

#include "database/paragraph_spans.h"
#include "dos/mapped_lines.h"

namespace korvada {

// Slow mode's text when the file is small enough to hold and holds plain
// lines, as a run writes them: mapped afresh, its paragraphs found once
// with no charge, and written where they lie, as fast mode writes them.
class HeldLines {
 public:
  explicit HeldLines(dos::MappedLines lines);
  // Lets the mapping go behind: the run is done with it.
  void LetGo() { lines_.LetGo(); }

  const ParagraphSpans& spans() const { return spans_; }
  // Paragraph n's lines; REQUIRES: spans().Has(n).
  std::string_view Paragraph(std::uint32_t n) const {
    return spans_.Lines(lines_.text(), n);
  }

 private:
  dos::MappedLines lines_;
  ParagraphSpans spans_;
};

}  // namespace korvada
