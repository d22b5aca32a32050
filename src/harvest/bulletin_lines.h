#pragma once

#include <string>
#include <string_view>

#include "dos/text_file.h"
#include "harvest/keyword.h"
#include "text/string_ops.h"

namespace korvada {

constexpr size_t kBulletinLineWidth = 80;

// Reads a bulletin as collection does: its title line, then lines until the
// end is reached after one, so that at least two lines are read. Each line
// is cut to 80 and appended to `text` with CR LF. For each line
// `before_line()` runs first and may stop the reading by returning false;
// then `line(blank)`, and for a line after the title `keyword(word)` with
// each of its keywords, in order (a view into `text`, valid until the next
// line is read). True when the reading went to the end.
template <typename BeforeLine, typename Line, typename Keyword>
bool ReadBulletinLines(dos::DosTextReader& source, std::string& text,
                       BeforeLine before_line, Line line, Keyword keyword) {
  auto read_one = [&](bool title) {
    if (!before_line()) return false;
    const size_t start = text.size();
    const size_t length = source.AppendLine(text, kBulletinLineWidth);
    line(IsBlank(std::string_view(text).substr(start)));
    text += "\r\n";
    if (title) return true;  // copied, never searched
    ForEachKeyword(std::string_view(text).substr(start, length), keyword);
    return true;
  };
  if (!read_one(true)) return false;
  do {
    if (!read_one(false)) return false;
  } while (!source.AtEnd());
  return true;
}

}  // namespace korvada
