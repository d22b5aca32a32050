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
    : files_(std::move(files)),
      rules_(std::move(rules)),
      reads_([this](Read& read, int) { Run(read); }, kMostAhead) {
  for (size_t i = 0; i < files_.size(); ++i) reads_.Submit(Read{i, {}});
  reads_.Start(threads);
}

FileHarvest HarvestAhead::Take(size_t) {
  if (!reads_.running()) {
    FileHarvest harvest;
    harvest.left_to_caller = true;
    return harvest;
  }
  // The reads were submitted in file order: the next one is files[i].
  return std::move(reads_.TakeNext().harvest);
}

void HarvestAhead::GiveBack(FileHarvest harvest) {
  if (!reads_.running()) return;
  const std::lock_guard<std::mutex> lock(spare_mutex_);
  if (spare_.size() < kMostSpare) spare_.push_back(std::move(harvest));
}

void HarvestAhead::Run(Read& read) {
  {
    const std::lock_guard<std::mutex> lock(spare_mutex_);
    if (!spare_.empty()) {
      read.harvest = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  HarvestFileInto(files_[read.file], rules_, read.harvest);
}

}  // namespace korvada
