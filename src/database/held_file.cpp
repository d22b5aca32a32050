/*
 * Serves single paragraphs from a reader that holds its whole file, finding each by its start and
 * size.
 */
#include "database/held_file.h"

#include "database/paragraph_prefetch.h"

namespace korvada {

HeldFile::HeldFile(dos::DosTextReader& file, ParagraphStarts& starts)
    : file_(file), starts_(starts) {
  file_.HoldWhole();
}

std::string_view HeldFile::Paragraph(std::uint32_t n) {
  const auto [start, size] = starts_.Range(n);
  // The paragraph is appended, so the last one must go first.
  paragraph_.clear();
  AppendSlowParagraph(file_, start, size, paragraph_);
  return paragraph_;
}

}  // namespace korvada
