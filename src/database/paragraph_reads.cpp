/*
 * Keeps the announced numbers in step with the reads queued on the workers, so a paragraph asked
 * for out of turn takes nothing from either.
 */
#include "database/paragraph_reads.h"

namespace korvada {

namespace {
// Each thread's host calls overlap the others'.
constexpr int kPrefetchThreads = 6;
}  // namespace

void ParagraphReads::Announce(std::uint32_t n) {
  const auto [start, size] = starts_.Range(n);
  if (!prefetch_) {
    prefetch_ =
        std::make_unique<ParagraphPrefetch>(text_name_, kPrefetchThreads);
  }
  prefetch_->Announce(start, size);
  announced_.push_back(n);
}

std::optional<ParagraphPrefetch::Paragraph> ParagraphReads::TakeAhead(
    std::uint32_t n) {
  if (announced_.empty() || announced_.front() != n) return std::nullopt;
  announced_.pop_front();
  ParagraphPrefetch::Paragraph read = prefetch_->TakeNext();
  // Too large to read ahead, it has still used up its turn in both queues.
  if (read.left_to_caller) return std::nullopt;
  return read;
}

}  // namespace korvada
