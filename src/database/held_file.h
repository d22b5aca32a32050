#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "database/paragraph_starts.h"
#include "dos/text_reader.h"

namespace korvada {

// Slow mode's text when the file is small enough to hold but its lines are
// not plain: read once, whole, into the reader in large reads, and each
// paragraph then read line by line from that copy.
class HeldFile {
 public:
  // Reads `file` whole; `starts` are its paragraphs' starts. Both must
  // outlive this.
  HeldFile(dos::DosTextReader& file, ParagraphStarts& starts);

  // Paragraph n's lines, each ended by CR LF; valid until the next call.
  std::string_view Paragraph(std::uint32_t n);

 private:
  dos::DosTextReader& file_;
  ParagraphStarts& starts_;
  std::string paragraph_;
};

}  // namespace korvada
