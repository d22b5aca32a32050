#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <optional>
#include <vector>

#include "database/paragraph_store.h"
#include "database/sorted_line.h"
#include "dos/text_reader.h"
#include "text/short_string.h"

namespace korvada {

// The record pass's references in their order. From a KEYWORDS.SRT of
// plain lines they are split where its mapping puts them; from any other
// they are read ahead of their use and copied. In slow mode each is
// announced to the store ahead, which reads their paragraphs on other
// threads. A failed read is raised where the reference would have been
// read.
class ReferenceLookahead {
 public:
  // `mapped` is `sorted`'s mapping, when it holds plain lines.
  ReferenceLookahead(dos::DosTextReader& sorted, ParagraphStore& store,
                     std::optional<dos::MappedLines> mapped)
      : sorted_(sorted), store_(store), mapped_(std::move(mapped)) {}

  // The next reference, valid until the next call; null after the last.
  const SortedFields* Next() { return mapped_ ? NextMapped() : NextRead(); }

 private:
  const SortedFields* NextMapped();
  const SortedFields* NextRead();
  size_t AheadCount() const { return ahead_.size() - first_ahead_; }
  // Splits and announces the next line not yet announced; false after the
  // last. Each line is split once.
  bool AnnounceMapped();
  void ReadAhead();

  dos::DosTextReader& sorted_;
  ParagraphStore& store_;
  const std::optional<dos::MappedLines> mapped_;
  size_t announced_line_ = 0;  // mapped: the next to announce
  // Mapped: announced, those from first_ahead_ on not yet handed out.
  std::vector<SortedFields> ahead_;
  size_t first_ahead_ = 0;
  ShortString line_{ShortString::kMaxCapacity};
  std::deque<SortedReference> queue_;  // its front was handed out if taken_
  bool taken_ = false;
  std::exception_ptr error_;
  SortedFields current_;
};

}  // namespace korvada
