#include "database/held_lines.h"

#include <utility>

namespace korvada {

HeldLines::HeldLines(dos::MappedLines lines) : lines_(std::move(lines)) {
  for (size_t next = 0; next < lines_.lines();) {
    spans_.Add(NextPlainParagraph(lines_, next, [] {}));
  }
}

}  // namespace korvada
