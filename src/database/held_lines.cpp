/*
 * Splits mapped plain lines into paragraph spans once, at construction.
 */
#include "database/held_lines.h"

#include <utility>

#include "database/shared_mapping.h"

namespace korvada {

HeldLines::HeldLines(dos::MappedLines lines)
    : lines_(std::make_shared<dos::MappedLines>(std::move(lines))),
      keeper_(lines_) {
  for (size_t next = 0; next < lines_->lines();) {
    spans_.Add(NextPlainParagraph(*lines_, next, [] {}));
  }
}

void HeldLines::LetGo() {
  // keeper_ shares ownership of lines_; left set, it would itself count as a holder.
  keeper_.reset();
  LetGoIfUnshared(lines_);
}

}  // namespace korvada
