#include "database/paragraph_starts.h"

#include "text/short_string.h"
#include "text/string_ops.h"

namespace korvada {

std::uint64_t ParagraphStarts::Start(std::uint32_t n) {
  if (in_file_ != nullptr) {
    return in_file_->Has(n) ? in_file_->Begin(n) : file_end_;
  }
  if (n <= starts_.size()) return starts_[n - 1];
  if (end_offset_) return *end_offset_;
  file_.SeekTo(starts_.back());
  ShortString line(ShortString::kMaxCapacity);
  while (starts_.size() < n && !file_.AtEnd()) {
    file_.ReadLine(line);
    if (IsBlank(line.view())) starts_.push_back(file_.Offset());
  }
  if (starts_.size() < n) {
    end_offset_ = file_.Offset();
    return *end_offset_;
  }
  return starts_[n - 1];
}

std::pair<std::uint64_t, std::uint64_t> ParagraphStarts::Range(
    std::uint32_t n) {
  // The next paragraph's start bounds the read: one read of just this
  // paragraph, where a seek and a read of a whole block cost twice as much.
  const std::uint64_t start = Start(n);
  return {start, Start(n + 1) - start};
}

}  // namespace korvada
