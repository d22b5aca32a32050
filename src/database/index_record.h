#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "database/format.h"
#include "database/sorted_line.h"
#include "dos/text_reader.h"
#include "dos/text_writer.h"
#include "text/short_string.h"
#include "text/string_ops.h"
#include "work/progress.h"

namespace korvada {

// The keywords of KEYWORDS.SRT in its order, from its mapping when it
// holds plain lines, otherwise read line by line from `sorted`.
class SortedKeywords {
 public:
  SortedKeywords(dos::DosTextReader& sorted,
                 const std::optional<dos::MappedLines>& mapped)
      : sorted_(sorted), mapped_(mapped) {}
  // The next keyword, valid until the next call; nothing after the last.
  std::optional<std::string_view> Next() {
    if (mapped_) {
      if (next_ == mapped_->lines()) return std::nullopt;
      return SortedKeyword(mapped_->line(next_++));
    }
    if (sorted_.AtEnd()) return std::nullopt;
    sorted_.ReadLine(line_);
    return SortedKeyword(line_.view());
  }

 private:
  dos::DosTextReader& sorted_;
  const std::optional<dos::MappedLines>& mapped_;
  size_t next_ = 0;
  ShortString line_{ShortString::kMaxCapacity};
};

// Writes the INDEX record from KEYWORDS.SRT, read from its start: every
// distinct keyword once, grouped by first character. `Output` writes the
// database, `Console` the progress (DosTextWriter and Progress, or the
// streams of DeferredWrites). `mapped`, when the file holds plain lines, is
// its mapping; without it the file is read line by line.
template <typename Output, typename Console>
void WriteIndexRecord(const Console& progress, dos::DosTextReader& sorted,
                      Output& output,
                      const std::optional<dos::MappedLines>& mapped) {
  const auto first_char = [](std::string_view s) { return s.substr(0, 1); };
  output.WriteLine(kIndexKey);
  progress.Write("INDEX ");
  SortedKeywords keywords(sorted, mapped);
  std::string previous;
  bool first = true;
  int column = 0;
  while (const std::optional<std::string_view> next_one = keywords.Next()) {
    const std::string_view keyword = *next_one;
    if (!first && keyword == previous) continue;
    if (first || first_char(keyword) != first_char(previous)) {
      output.WriteLine();
      output.Write(first_char(keyword));
      output.Write(kGroupSeparator);
      progress.Write(".");
      column = kGroupIndent;
    }
    if (TrimmedLength(keyword) + column + 1 >= kIndexLineLimit) {
      output.WriteLine();
      output.Write(kContinuationIndent);
      column = kGroupIndent;
    }
    output.Write(keyword);
    output.Write(" ");
    column += static_cast<int>(keyword.size()) + 1;
    previous = keyword;
    first = false;
  }
  output.WriteLine();
}

}  // namespace korvada
