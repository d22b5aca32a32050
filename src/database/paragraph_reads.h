#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "database/paragraph_prefetch.h"
#include "database/paragraph_starts.h"
#include "dos/text_reader.h"

namespace korvada {

// Slow mode's paragraphs read from the file as they are written: those
// announced are read ahead on other threads, any other there and then.
class ParagraphReads {
 public:
  // `text_name` is the file `file` reads, opened again by each thread
  // that reads ahead; `file` and `starts` must outlive this.
  ParagraphReads(std::string text_name, dos::DosTextReader& file,
                 ParagraphStarts& starts)
      : text_name_(std::move(text_name)), file_(file), starts_(starts) {}

  // Names the next paragraph to be read ahead.
  void Announce(std::uint32_t n);
  // True while the paragraphs announced and not taken are few and small.
  bool WantsMore() const { return !prefetch_ || prefetch_->WantsMore(); }
  // Paragraph n as read ahead, when it is the next announced and was not
  // left to this thread; nothing otherwise, and it is to be read with
  // ReadNow.
  std::optional<ParagraphPrefetch::Paragraph> TakeAhead(std::uint32_t n);
  // Reads paragraph n here, passing each of its lines to `line`.
  template <typename Line>
  void ReadNow(std::uint32_t n, Line line) {
    const auto [start, size] = starts_.Range(n);
    ReadSlowParagraph(file_, start, size, line);
  }
  // Stops the reads ahead.
  void Close() {
    prefetch_.reset();
    announced_.clear();
  }

 private:
  std::string text_name_;
  dos::DosTextReader& file_;
  ParagraphStarts& starts_;
  // The paragraphs announced and not yet taken, and the workers that read
  // them.
  std::deque<std::uint32_t> announced_;
  std::unique_ptr<ParagraphPrefetch> prefetch_;
};

}  // namespace korvada
