#pragma once

#include <string>
#include <string_view>

#include "dos/text_writer.h"

namespace korvada {

// What follows each paragraph written for a file: the indent, the file's
// name in brackets and "--", each line ended by CR LF, as one piece.
struct Footer {
  std::string bytes;
  std::string_view name;  // kept by the caller
};
Footer MakeFooter(std::string_view file_name);

// Writes `footer` to `output` as its seven pieces would be written one by
// one.
void WriteFooter(dos::DosTextWriter& output, const Footer& footer);

}  // namespace korvada
