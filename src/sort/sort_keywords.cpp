#include "sort/sort_keywords.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "dos/text_file.h"
#include "text/short_string.h"
#include "work/memory_guard.h"
#include "work/progress.h"
#include "work/work_files.h"
#include "work/worker_threads.h"

namespace korvada {

namespace {

// Bytes `from` to `from` + 7 of the key, big-endian, zeros past its end.
std::uint64_t PrefixOf(std::string_view key, size_t from) {
  std::uint64_t prefix = 0;
  for (size_t i = from; i < from + 8; ++i) {
    const unsigned char c =
        i < key.size() ? static_cast<unsigned char>(key[i]) : 0;
    prefix = prefix << 8 | c;
  }
  return prefix;
}

// The keys are sorted in this many runs at once, then merged in pairs.
constexpr size_t kSortRuns = 4;
static_assert((kSortRuns & (kSortRuns - 1)) == 0, "merged in pairs");
// Fewer keys sort as fast on one thread.
constexpr size_t kParallelFrom = 32 * 1024;
// The merges' buffers, half the slices, are not charged: kept small.
constexpr size_t kMostMergeBytes = 8 * 1024 * 1024;

// Calls `job(i)` for i = 0 .. count - 1 at once, one of them on this
// thread, and returns when all are done. The jobs are independent: those
// no thread could be started for run here too, one after another.
template <typename Job>
void RunAtOnce(size_t count, Job job) {
  WorkerThreads others([] {});
  const size_t started = static_cast<size_t>(
      others.Start(static_cast<int>(count) - 1,
                   [&job](int i) { job(static_cast<size_t>(i) + 1); }));
  job(0);
  for (size_t i = started + 1; i < count; ++i) job(i);
}

}  // namespace

template <typename Less>
std::optional<SortKeyArray::Buckets> SortKeyArray::SplitIntoBuckets(Less less) {
  // Splitters from keys sampled evenly; each bucket's keys sort before the
  // next bucket's, so the buckets are sorted apart and nothing is merged.
  static_assert(kSortRuns == 4, "split at three keys");
  constexpr size_t kSamples = 255;
  const size_t count = keys_.size();
  std::vector<KeySlice> sample;
  sample.reserve(kSamples);
  for (size_t i = 0; i < kSamples; ++i) {
    sample.push_back(keys_[(2 * i + 1) * count / (2 * kSamples)]);
  }
  std::sort(sample.begin(), sample.end(), less);
  const auto below = [&](const KeySlice& splitter) {
    return
        [&less, splitter](const KeySlice& key) { return less(key, splitter); };
  };
  Buckets buckets;
  buckets[0] = keys_.begin();
  buckets[4] = keys_.end();
  buckets[2] =
      std::partition(buckets[0], buckets[4], below(sample[kSamples / 2]));
  RunAtOnce(2, [&](size_t half) {
    if (half == 0) {
      buckets[1] =
          std::partition(buckets[0], buckets[2], below(sample[kSamples / 4]));
    } else {
      buckets[3] = std::partition(buckets[2], buckets[4],
                                  below(sample[kSamples * 3 / 4]));
    }
  });
  // Many equal keys can crowd one bucket; runs and merges share the work.
  for (size_t i = 0; i < kSortRuns; ++i) {
    if (static_cast<size_t>(buckets[i + 1] - buckets[i]) > count / 8 * 5) {
      return std::nullopt;
    }
  }
  return buckets;
}

void SortKeyArray::Reserve(std::uint64_t file_bytes) {
  const std::uint64_t free_bytes = static_cast<std::uint64_t>(
      std::max<std::int64_t>(memory_.capacity() - memory_.used(), 0));
  if (in_place_.data() == nullptr) {
    text_.reserve(static_cast<size_t>(std::min(file_bytes, free_bytes)));
  }
  keys_.reserve(
      static_cast<size_t>(std::min(file_bytes, free_bytes / kKeyNodeBytes)));
}

void SortKeyArray::InsertKey(std::string_view key) {
  memory_.Allocate(KeyNodeBytes(static_cast<std::int64_t>(key.size())));
  const bool in_place = in_place_.data() != nullptr;
  const size_t offset = in_place
                            ? static_cast<size_t>(key.data() - in_place_.data())
                            : text_.size();
  keys_.push_back(KeySlice{PrefixOf(key, 0), PrefixOf(key, 8),
                           static_cast<std::uint32_t>(offset),
                           static_cast<std::uint8_t>(key.size())});
  if (!in_place) text_.append(key);
}

void SortKeyArray::SortKeys() {
  // Equal prefixes mean equal first sixteen bytes, or a shorter key padded
  // with zeros against one holding zeros: the text decides.
  const auto less = [this](const KeySlice& a, const KeySlice& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (a.next != b.next) return a.next < b.next;
    return CompareBytes(View(a), View(b)) < 0;
  };
  const size_t count = keys_.size();
  if (count < kParallelFrom) {
    std::sort(keys_.begin(), keys_.end(), less);
    return;
  }
  // Equal keys are equal lines, written once: the order among them, which
  // the split or a merge may change, is never seen.
  const auto begin = keys_.begin();
  const auto end = keys_.end();
  if (const auto buckets = SplitIntoBuckets(less)) {
    RunAtOnce(kSortRuns, [&](size_t i) {
      std::sort((*buckets)[i], (*buckets)[i + 1], less);
    });
    return;
  }
  if (count / 2 * sizeof(KeySlice) > kMostMergeBytes) {
    std::sort(begin, end, less);
    return;
  }
  std::array<std::vector<KeySlice>::iterator, kSortRuns + 1> bounds;
  for (size_t i = 0; i <= kSortRuns; ++i) {
    bounds[i] = begin + static_cast<std::ptrdiff_t>(count * i / kSortRuns);
  }
  RunAtOnce(kSortRuns,
            [&](size_t i) { std::sort(bounds[i], bounds[i + 1], less); });
  for (size_t width = 1; width < kSortRuns; width *= 2) {
    RunAtOnce(kSortRuns / (2 * width), [&](size_t pair) {
      const size_t first = pair * 2 * width;
      std::inplace_merge(bounds[first], bounds[first + width],
                         bounds[first + 2 * width], less);
    });
  }
}

void SortKeywords(const RunSettings& settings, WorkMemory& memory) {
  const Progress progress(settings.QuietMode);
  progress.WriteLine("Tree-Sorting keywords ...");
  const WorkMemory::Mark mark = memory.TakeMark();
  dos::DosTextReader references(WorkFileName(settings, kKeywordFileName));
  dos::DosTextWriter sorted(WorkFileName(settings, kSortedFileName));
  // As for the database: with nothing shown meanwhile, a failed write found
  // one buffer late ends the run as it would have.
  if (!progress.Shows()) sorted.WriteBehind();

  // The run's own KEYWORDS.TXT holds plain lines: the keys are used where
  // a mapping puts them, without reading them into a copy. Any other file
  // is read line by line.
  const std::optional<dos::MappedLines> mapped =
      references.MapPlainLines(ShortString::kMaxCapacity);
  SortKeyArray keys(memory, mapped ? mapped->text() : std::string_view());
  keys.Reserve(references.Size());
  if (mapped) {
    for (size_t i = 0; i < mapped->lines(); ++i) {
      keys.InsertKey(mapped->line(i));
      CheckMemory(progress, memory);
    }
  } else {
    ShortString line(ShortString::kMaxCapacity);
    while (!references.AtEnd()) {
      references.ReadLine(line);
      keys.InsertKey(line.view());
      CheckMemory(progress, memory);
    }
  }
  progress.WriteLine("Writing sorted keywords...");
  keys.WriteSorted([&](std::string_view key) { sorted.WriteLine(key); });
  references.CheckNotShortened();  // the keys lay in its mapping
  references.Close();
  sorted.Close();
  memory.Release(mark);
}

}  // namespace korvada
