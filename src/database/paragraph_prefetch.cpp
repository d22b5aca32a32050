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

std::vector<std::unique_ptr<dos::DosTextReader>> OpenReaders(
    std::string_view dos_name, int count) {
  std::vector<std::unique_ptr<dos::DosTextReader>> readers;
  for (int i = 0; i < count; ++i) {
    readers.push_back(std::make_unique<dos::DosTextReader>(dos_name));
  }
  return readers;
}

}  // namespace

ParagraphPrefetch::ParagraphPrefetch(std::string_view dos_name, int threads)
    : readers_(OpenReaders(dos_name, threads)),
      batches_([this](std::shared_ptr<Batch>& batch, int worker) {
        Fill(*batch, *readers_[static_cast<size_t>(worker)]);
      }) {
  batches_.Start(threads);
}

void ParagraphPrefetch::Announce(std::uint64_t start, std::uint64_t size) {
  if (!open_) open_ = std::make_shared<Batch>();
  Batch& batch = *open_;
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

void ParagraphPrefetch::Submit() { batches_.Submit(std::move(open_)); }

ParagraphPrefetch::Paragraph ParagraphPrefetch::TakeNext() {
  if (!taking_ || taken_ == taking_->ranges.size()) {
    // The batch still open is read once nothing else is left to take.
    if (batches_.waiting() == 0) Submit();
    taking_ = batches_.TakeNext();
    taken_ = 0;
  }
  const Batch& batch = *taking_;
  const size_t i = taken_++;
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
  paragraph.keeper = taking_;
  return paragraph;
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
