#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "dos/mapped_lines.h"
#include "text/string_ops.h"

namespace korvada {

// Where the paragraphs of a text lie in it, numbered from 1: each line with
// its CR LF, the closing blank line left out, so that a paragraph is one
// write. A number past the last stands for a paragraph with no lines.
class ParagraphSpans {
 public:
  struct Span {
    std::uint32_t begin;
    std::uint32_t end;
  };

  void Reserve(size_t paragraphs) { spans_.reserve(paragraphs); }
  void Add(Span span) { spans_.push_back(span); }
  // Gives their room back.
  void Clear() { std::vector<Span>().swap(spans_); }
  size_t size() const { return spans_.size(); }

  // For n of at least 1.
  bool Has(std::uint32_t n) const { return n <= spans_.size(); }
  std::uint32_t Begin(std::uint32_t n) const { return spans_[n - 1].begin; }
  // REQUIRES: Has(n).
  std::string_view Lines(std::string_view text, std::uint32_t n) const {
    const Span span = spans_[n - 1];
    return text.substr(span.begin, span.end - span.begin);
  }
  // A software prefetch of paragraph n's span: the records take the spans
  // in keyword order, all over the table, and a span asked for ahead is in
  // the cache when its paragraph is written.
  void Prefetch(std::uint32_t n) const {
    if (Has(n)) __builtin_prefetch(&spans_[n - 1]);
  }

 private:
  std::vector<Span> spans_;
};

// The paragraph of plain `lines` that starts at line `next`: its lines
// without the closing blank one, whose end `next` is moved past. Calls
// `line_read()` for each line read, the blank one too.
template <typename LineRead>
ParagraphSpans::Span NextPlainParagraph(const dos::MappedLines& lines,
                                        size_t& next, LineRead line_read) {
  const std::uint32_t begin = lines.line_start(next);
  for (;;) {
    // Past the last line a read gives an empty line, which is blank.
    const std::uint32_t line_start = lines.line_start(next);
    const bool blank = next == lines.lines() || IsBlank(lines.line(next++));
    line_read();
    if (blank) return ParagraphSpans::Span{begin, line_start};
  }
}

}  // namespace korvada
