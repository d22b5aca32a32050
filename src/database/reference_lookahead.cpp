/*
 * Hands out references one at a time while announcing later ones to the store in the same order.
 * Mapped lines are split in place and tracked by index. Otherwise lines are parsed into a queue,
 * whose front backs the views handed out.
 */
#include "database/reference_lookahead.h"

namespace korvada {

namespace {

constexpr size_t kMostAhead = 4096;
// Split ahead in any mode: as far as a look-up into memory takes.
constexpr size_t kLeastAhead = 16;
constexpr size_t kLeastDropped = 64;

}  // namespace

const SortedFields* ReferenceLookahead::NextMapped() {
  if (AheadCount() == 0 && !AnnounceMapped()) return nullptr;
  // A copy, since announcing more below can reallocate ahead_.
  current_ = ahead_[first_ahead_++];
  if (first_ahead_ == ahead_.size()) {
    ahead_.clear();
    first_ahead_ = 0;
  } else if (first_ahead_ >= kLeastDropped && first_ahead_ >= AheadCount()) {
    // Those handed out go now and then, by a move of fewer left.
    ahead_.erase(ahead_.begin(),
                 ahead_.begin() + static_cast<std::ptrdiff_t>(first_ahead_));
    first_ahead_ = 0;
  }
  // Up to 16 are kept announced whatever the store says; beyond that, only while it wants more.
  while (AheadCount() < kMostAhead &&
         (AheadCount() < kLeastAhead || store_.WantsMoreAhead())) {
    if (!AnnounceMapped()) break;
  }
  return &current_;
}

const SortedFields* ReferenceLookahead::NextRead() {
  if (taken_) queue_.pop_front();  // kept until now: no copy to hand out
  ReadAhead();
  taken_ = !queue_.empty();
  // References read before the failure are handed out first.
  if (!taken_ && error_) std::rethrow_exception(error_);
  if (!taken_) return nullptr;
  const SortedReference& front = queue_.front();
  current_ = SortedFields{front.keyword.view(), front.dateCode.view(),
                          front.fileIndex, front.paragraphNo};
  return &current_;
}

bool ReferenceLookahead::AnnounceMapped() {
  if (announced_line_ == mapped_->lines()) return false;
  ahead_.push_back(SplitSortedLine(mapped_->line(announced_line_++)));
  store_.Announce(ahead_.back().paragraphNo);
  return true;
}

void ReferenceLookahead::ReadAhead() {
  // An empty queue gets one reference even when the store wants none, so fast mode reads one per
  // call.
  while (!error_ && (queue_.empty() || (queue_.size() <= kMostAhead &&
                                        store_.WantsMoreAhead()))) {
    try {
      if (sorted_.AtEnd()) return;
      sorted_.ReadLine(line_);
      queue_.push_back(ParseSortedLine(line_.view()));
      store_.Announce(queue_.back().paragraphNo);
    } catch (...) {
      error_ = std::current_exception();
    }
  }
}

}  // namespace korvada
