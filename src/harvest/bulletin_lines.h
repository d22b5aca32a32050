#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/line_stops.h"
#include "dos/text_reader.h"
#include "harvest/keyword_scan.h"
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

// ReadBulletinLines for a bulletin read whole into `text`, when that is
// plain: two lines at least and `most_lines` at most, each of at most 80
// bytes and ended by CR LF (the last one may end with the file), with no
// other CR, LF or Ctrl-Z. Its bytes are then the text as they are, a CR LF
// added after the last line if it had none, and `line` and `keyword` are
// called as ReadBulletinLines calls them. False, with nothing done, when
// the bulletin is not plain.
template <typename Line, typename Keyword>
bool ReadPlainBulletinLines(std::string& text, size_t most_lines, Line line,
                            Keyword keyword) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  // Where each line ends, before its CR LF.
  thread_local std::vector<std::uint32_t> ends;
  ends.clear();
  const auto add_end = [&](const char* first, const char* stop) {
    if (static_cast<size_t>(stop - first) > kBulletinLineWidth ||
        ends.size() == most_lines) {
      return false;
    }
    ends.push_back(static_cast<std::uint32_t>(stop - begin));
    return true;
  };
  const char* next = begin;  // the next line's first byte
  bool plain = true;
  dos::ForEachLineStop(begin, end, [&](const char* stop) {
    if (stop + 1 == next && *stop == '\n') return true;  // of a CR LF
    plain = *stop == '\r' && end - stop >= 2 && stop[1] == '\n' &&
            add_end(next, stop);
    next = stop + 2;
    return plain;
  });
  // The last line may go without its CR LF: the text gets one.
  if (!plain || (next != end && !add_end(next, end))) return false;
  if (ends.size() < 2) return false;
  if (ends.back() == text.size()) text += "\r\n";
  const std::string_view lines = text;  // after the CR LF, if one was added
  size_t start = 0;
  for (size_t i = 0; i < ends.size(); ++i) {
    const std::string_view one = lines.substr(start, ends[i] - start);
    line(IsBlank(one), ends[i]);
    if (i > 0) ForEachKeyword(one, keyword);
    start = ends[i] + 2;
  }
  return true;
}

}  // namespace korvada
