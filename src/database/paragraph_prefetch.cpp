#include "database/paragraph_prefetch.h"

#include "host/host_calls.h"

namespace korvada {

namespace {

// A larger paragraph is read by the caller, line by line as it is written.
constexpr std::uint64_t kLargestAhead = 64 * 1024;
// A batch is what one worker reads in one go: enough to make the hand-over
// cheap, few enough that the first ones are soon ready.
constexpr size_t kBatchParagraphs = 64;
constexpr std::uint64_t kBatchBytes = 32 * 1024;
// How far the announcements may run ahead of what is taken.
constexpr std::uint64_t kAheadBytes = 1024 * 1024;
constexpr size_t kAheadParagraphs = 4096;

}  // namespace

ParagraphPrefetch::ParagraphPrefetch(std::string_view dos_name, int threads) {
  for (int i = 0; i < threads; ++i) {
    readers_.push_back(std::make_unique<dos::DosTextReader>(dos_name));
  }
  running_ = workers_.Start(threads, [this](int i) {
    Work(*readers_[static_cast<size_t>(i)]);
  }) > 0;
}

void ParagraphPrefetch::RequestStop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
}

void ParagraphPrefetch::Announce(std::uint64_t start, std::uint64_t size) {
  if (!last_open_) {
    batches_.push_back(std::make_shared<Batch>());
    last_open_ = true;
  }
  Batch& batch = *batches_.back();
  batch.ranges.push_back(Range{start, size});
  ++paragraphs_ahead_;
  if (size <= kLargestAhead) {
    bytes_ahead_ += size;
    batch.expected += size;
  }
  if (batch.ranges.size() >= kBatchParagraphs ||
      batch.expected >= kBatchBytes) {
    Submit();
  }
}

bool ParagraphPrefetch::WantsMore() const {
  return bytes_ahead_ < kAheadBytes && paragraphs_ahead_ < kAheadParagraphs;
}

void ParagraphPrefetch::Submit() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(batches_.back().get());
  }
  last_open_ = false;
  work_ready_.notify_one();
}

ParagraphPrefetch::Paragraph ParagraphPrefetch::TakeNext() {
  if (batches_.front()->taken == batches_.front()->ranges.size()) {
    batches_.pop_front();
  }
  if (last_open_ && batches_.size() == 1) Submit();
  Batch& batch = *batches_.front();
  if (!running_ && !batch.done) {
    // No worker could start: read here what a worker would have read.
    std::erase(queue_, &batch);
    Fill(batch, *readers_.front());
    batch.done = true;
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    batch_done_.wait(lock, [&] { return batch.done; });
  }
  const size_t i = batch.taken++;
  const Range& range = batch.ranges[i];
  --paragraphs_ahead_;
  Paragraph paragraph;
  paragraph.left_to_caller = range.size > kLargestAhead;
  if (!paragraph.left_to_caller) bytes_ahead_ -= range.size;
  if (batch.error && i >= batch.failed_at) {
    paragraph.error = batch.error;
    if (i >= batch.ends.size()) return paragraph;  // nothing of it read
  }
  const size_t begin = i == 0 ? 0 : batch.ends[i - 1];
  paragraph.lines =
      std::string_view(batch.bytes).substr(begin, batch.ends[i] - begin);
  paragraph.keeper = batches_.front();
  return paragraph;
}

void ParagraphPrefetch::Work(dos::DosTextReader& text) {
  for (;;) {
    Batch* batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      batch = queue_.front();
      queue_.pop_front();
    }
    Fill(*batch, text);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      batch->done = true;
    }
    batch_done_.notify_all();
  }
}

void ParagraphPrefetch::Fill(Batch& batch, dos::DosTextReader& text) {
  // Whatever fails, a failed read or an allocation, is carried to the
  // paragraph it stopped at and raised where that one is taken.
  try {
    host::Allocating(host::Allocation::kParagraphBatch);
    batch.ends.reserve(batch.ranges.size());
    batch.bytes.reserve(static_cast<size_t>(batch.expected));
    for (const Range& range : batch.ranges) {
      if (range.size <= kLargestAhead) {
        AppendSlowParagraph(text, range.start, range.size, batch.bytes);
      }
      batch.ends.push_back(batch.bytes.size());  // within the room reserved
    }
  } catch (...) {
    batch.failed_at = batch.ends.size();
    batch.error = std::current_exception();
    // The whole lines read of the paragraph that failed, where there is
    // room for its end.
    if (batch.ends.capacity() > batch.ends.size()) {
      batch.ends.push_back(batch.bytes.size());
    }
  }
}

}  // namespace korvada
