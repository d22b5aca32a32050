#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/text_reader.h"
#include "host/ordered_pool.h"
#include "text/short_string.h"
#include "text/string_ops.h"

namespace korvada {

// Slow mode's read of one paragraph: from `start` (with `size` bytes
// expected), the lines up to the first blank one or the end of the file,
// each taken with capacity 255 and passed to `line`.
template <typename Line>
void ReadSlowParagraph(dos::DosTextReader& text, std::uint64_t start,
                       std::uint64_t size, Line line) {
  text.SeekTo(start, static_cast<size_t>(size));
  ShortString read(ShortString::kMaxCapacity);
  while (!text.AtEnd()) {
    text.ReadLine(read);
    if (IsBlank(read.view())) break;
    line(read.view());
  }
}

// ReadSlowParagraph's lines appended to `out`, each ended by CR LF, read
// straight into it rather than into a line of their own first. A failed
// read leaves `out` holding the whole lines read before it.
inline void AppendSlowParagraph(dos::DosTextReader& text, std::uint64_t start,
                                std::uint64_t size, std::string& out) {
  text.SeekTo(start, static_cast<size_t>(size));
  while (!text.AtEnd()) {
    const size_t line_start = out.size();
    try {
      text.AppendLine(out, static_cast<size_t>(ShortString::kMaxCapacity));
    } catch (...) {
      out.resize(line_start);
      throw;
    }
    if (IsBlank(std::string_view(out).substr(line_start))) {
      out.resize(line_start);
      return;
    }
    out += "\r\n";
  }
}

// Slow mode's reads done ahead on worker threads. A read costs one host
// call per reference, most of a slow run's time, and calls on several
// threads overlap. Each announced paragraph is read as ReadSlowParagraph
// reads it and handed back in the order announced; a paragraph larger than
// one read buffer is left to the caller, so that what is held in flight
// stays small.
class ParagraphPrefetch {
 public:
  // Opens `dos_name` once per worker.
  ParagraphPrefetch(std::string_view dos_name, int threads);
  ParagraphPrefetch(const ParagraphPrefetch&) = delete;
  ParagraphPrefetch& operator=(const ParagraphPrefetch&) = delete;

  // Queues the paragraph at [start, start + size) of the file.
  void Announce(std::uint64_t start, std::uint64_t size);
  // True while the paragraphs announced and not taken are few and small.
  bool WantsMore() const;

  struct Paragraph {
    // The lines, each ended by CR LF; those read before a failed read.
    std::string_view lines;
    // Holds `lines` for as long as it lives.
    std::shared_ptr<const void> keeper;
    // Set when the read failed: to be raised once `lines` are written.
    std::exception_ptr error;
    // True when the paragraph was too large to read ahead.
    bool left_to_caller = false;
  };
  // The oldest announced paragraph not taken yet, once it is read; its
  // lines are valid until the next call, or while its keeper lives. REQUIRES:
  // one was announced and not taken.
  Paragraph TakeNext();

 private:
  struct Range {
    std::uint64_t start;
    std::uint64_t size;
  };
  struct Batch {
    std::vector<Range> ranges;
    std::uint64_t expected = 0;  // the bytes of the ranges read ahead
    std::string bytes;
    std::vector<size_t> ends;  // where each paragraph's lines end in bytes
    size_t failed_at = 0;      // the paragraph whose read failed, if error
    std::exception_ptr error;
  };

  void Submit();
  static void Fill(Batch& batch, dos::DosTextReader& text);

  const std::vector<std::unique_ptr<dos::DosTextReader>> readers_;
  std::shared_ptr<Batch> open_;    // being announced, not submitted yet
  std::shared_ptr<Batch> taking_;  // read, its paragraphs being taken
  size_t taken_ = 0;               // of taking_
  std::uint64_t bytes_ahead_ = 0;
  size_t paragraphs_ahead_ = 0;
  // Last: its workers use the readers.
  host::OrderedPool<std::shared_ptr<Batch>> batches_;
};

}  // namespace korvada
