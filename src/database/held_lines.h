#pragma once

#include <cstdint>
#include <memory>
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
  // Lets the mapping go behind once no writer holds it: the run is done
  // with it.
  void LetGo();

  const ParagraphSpans& spans() const { return spans_; }
  // Paragraph n's lines; REQUIRES: spans().Has(n).
  std::string_view Paragraph(std::uint32_t n) const {
    return spans_.Lines(lines_->text(), n);
  }
  // Holds the lines in place for a writer that keeps their bytes.
  const std::shared_ptr<const void>& keeper() const { return keeper_; }

 private:
  // Shared with the writers that keep its bytes.
  std::shared_ptr<dos::MappedLines> lines_;
  std::shared_ptr<const void> keeper_;  // lines_, as a writer takes it
  ParagraphSpans spans_;
};

}  // namespace korvada
