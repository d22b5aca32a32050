#include "harvest/harvest_ahead.h"

#include <utility>

namespace korvada {

namespace {
// How many files may be read and not yet taken: enough to keep the workers
// busy, few enough that their text stays small.
constexpr size_t kMostAhead = 12;
// Harvests kept for their room: as many as may be read ahead, since on one
// CPU this thread may take that many before a reader runs again.
constexpr size_t kMostSpare = kMostAhead;
}  // namespace

HarvestAhead::HarvestAhead(std::vector<dos::ListedFile> files,
                           HarvestRules rules, int threads)
    : files_(std::move(files)), rules_(std::move(rules)) {
  done_.resize(files_.size());
  running_ = workers_.Start(threads, [this](int) { Work(); }) > 0;
}

void HarvestAhead::RequestStop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
}

FileHarvest HarvestAhead::Take(size_t i) {
  if (!running_) {
    FileHarvest harvest;
    harvest.left_to_caller = true;
    return harvest;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  harvest_done_.wait(lock, [&] { return done_[i].has_value(); });
  FileHarvest harvest = std::move(*done_[i]);
  done_[i].reset();
  taken_ = i + 1;
  lock.unlock();
  // One more file may be read: one worker is enough to read it.
  work_ready_.notify_one();
  return harvest;
}

void HarvestAhead::GiveBack(FileHarvest harvest) {
  if (!running_) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  if (spare_.size() < kMostSpare) spare_.push_back(std::move(harvest));
}

void HarvestAhead::Work() {
  for (;;) {
    size_t i;
    FileHarvest harvest;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_ready_.wait(lock, [&] {
        return stopping_ ||
               (next_ < files_.size() && next_ < taken_ + kMostAhead);
      });
      if (stopping_) return;
      i = next_++;
      if (!spare_.empty()) {
        harvest = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    HarvestFileInto(files_[i], rules_, harvest);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      done_[i].emplace(std::move(harvest));
    }
    harvest_done_.notify_all();
  }
}

}  // namespace korvada
