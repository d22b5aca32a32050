#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "database/paragraph_spans.h"
#include "dos/mapped_lines.h"
#include "dos/text_reader.h"
#include "work/progress.h"
#include "work/text_layout.h"
#include "work/work_memory.h"

namespace korvada {

// Fast mode's text: KORVADA.TXT held in memory, and where each of its
// paragraphs lies in it. It is held in one of three ways: the file mapped
// and its paragraphs taken from the layout the collection followed; the
// file mapped, when it holds plain lines; or read and copied.
class LoadedText {
 public:
  // Loads paragraphs of `file` while more than the reserve of `memory` is
  // free, charging one LineRecord per line and one per paragraph, and one
  // ParagraphRecord per paragraph. A `layout` of the file as it is now
  // gives its paragraphs without a look for them.
  void Load(dos::DosTextReader& file, const TextLayout* layout,
            WorkMemory& memory, const Progress& progress);
  // The text goes, and where its paragraphs lie.
  void Forget();
  // The text goes; where its paragraphs lie stays.
  void DropText();
  // Lets its mappings go behind once no writer holds them: the run is
  // done with them.
  void LetGo();

  // True when the text is the file itself, so that the spans are where
  // its paragraphs lie in the file.
  bool IsFile() const { return laid_out_ || mapped_; }
  std::string_view text() const { return text_; }
  // Holds text() in place for a writer that keeps its bytes.
  const std::shared_ptr<const void>& keeper() const { return keeper_; }
  const ParagraphSpans& spans() const { return spans_; }
  // Paragraph n's lines; REQUIRES: spans().Has(n).
  std::string_view Paragraph(std::uint32_t n) const {
    return spans_.Lines(text_, n);
  }

 private:
  // Each is shared with the writers that keep its bytes: it outlives the
  // store for as long as they copy from it.
  std::shared_ptr<host::MappedFile> laid_out_;  // the file, with a layout
  std::shared_ptr<dos::MappedLines> mapped_;    // the file of plain lines
  std::shared_ptr<std::string> copied_;         // any other file
  std::string_view text_;                       // one of the three
  std::shared_ptr<const void> keeper_;          // the one of the three
  ParagraphSpans spans_;
};

}  // namespace korvada
