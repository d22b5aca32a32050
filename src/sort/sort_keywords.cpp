#include "sort/sort_keywords.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "dos/text_reader.h"
#include "dos/text_writer.h"
#include "host/host_calls.h"
#include "host/ordered_pool.h"
#include "host/usable_cpus.h"
#include "host/worker_threads.h"
#include "sort/followed_keys.h"
#include "text/short_string.h"
#include "work/memory_guard.h"
#include "work/progress.h"
#include "work/work_files.h"

namespace korvada {

namespace {

// Eight bytes at `p` as a big-endian number, whatever the host's order.
std::uint64_t BigEndianAt(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::little) {
    word = __builtin_bswap64(word);
  }
  return word;
}

// Bytes `from` to `from` + 7 of the key, big-endian, zeros past its end.
// A key of eight bytes or more gives them in one load within it: the
// prefixes of every key are made this way.
std::uint64_t PrefixOf(std::string_view key, size_t from) {
  const size_t size = key.size();
  if (size >= from + 8) return BigEndianAt(key.data() + from);
  if (size <= from) return 0;
  if (size >= 8) {
    // The last eight bytes, moved up past those before `from`.
    return BigEndianAt(key.data() + size - 8) << (8 * (from + 8 - size));
  }
  std::uint64_t prefix = 0;
  for (size_t i = from; i < size; ++i) {
    prefix = prefix << 8 | static_cast<unsigned char>(key[i]);
  }
  return prefix << (8 * (from + 8 - size));
}

// An MSD radix partition, in place (American flag sort): keys are split
// into groups one byte at a time, which takes one look at each key a byte
// instead of a comparison of two keys at each of log2(n) levels; groups of
// fewer keys than this sort as fast by comparison.
constexpr size_t kSplitFrom = 128;
constexpr size_t kPrefixBytes = 16;

// Byte `depth` (below 16) of a key, zero past its end.
unsigned ByteOf(const KeySlice& key, size_t depth) {
  const std::uint64_t word = depth < 8 ? key.prefix : key.next;
  return static_cast<unsigned>(word >> (56 - 8 * (depth % 8))) & 0xFFu;
}

// The first of the sixteen prefix bytes where some of the keys differ; 16
// when none do.
size_t FirstDifference(const KeySlice* begin, const KeySlice* end) {
  std::uint64_t prefix = 0;
  std::uint64_t next = 0;
  for (const KeySlice* key = begin; key != end; ++key) {
    prefix |= key->prefix ^ begin->prefix;
    next |= key->next ^ begin->next;
  }
  if (prefix != 0) return static_cast<size_t>(std::countl_zero(prefix)) / 8;
  if (next != 0) return 8 + static_cast<size_t>(std::countl_zero(next)) / 8;
  return kPrefixBytes;
}

// Keys whose first `depth` bytes are equal.
struct KeyRange {
  KeySlice* begin;
  KeySlice* end;
  size_t depth;
  size_t size() const { return static_cast<size_t>(end - begin); }
  bool Splits() const { return size() >= kSplitFrom && depth < kPrefixBytes; }
};

// Moves the keys of `range` into the order of their byte `depth`, in place,
// and hands each group of more than one key to `add`, with the next depth.
// A range whose keys share that byte is split at the first byte they do
// not share, or handed back whole at depth 16.
template <typename Add>
void SplitRange(KeyRange range, Add add) {
  std::array<size_t, 256> counts{};
  for (const KeySlice* key = range.begin; key != range.end; ++key) {
    ++counts[ByteOf(*key, range.depth)];
  }
  if (counts[ByteOf(*range.begin, range.depth)] == range.size()) {
    range.depth =
        std::max(range.depth + 1, FirstDifference(range.begin, range.end));
    if (range.depth == kPrefixBytes) {
      add(range);
      return;
    }
    counts.fill(0);
    for (const KeySlice* key = range.begin; key != range.end; ++key) {
      ++counts[ByteOf(*key, range.depth)];
    }
  }
  // Each key is swapped to the next free place of its group, and the one
  // found there taken on, until a key of this group comes back.
  std::array<KeySlice*, 256> heads;
  std::array<KeySlice*, 256> ends;
  KeySlice* place = range.begin;
  for (size_t b = 0; b < 256; ++b) {
    heads[b] = place;
    place += counts[b];
    ends[b] = place;
  }
  for (unsigned b = 0; b < 256; ++b) {
    while (heads[b] != ends[b]) {
      KeySlice key = *heads[b];
      for (unsigned to = ByteOf(key, range.depth); to != b;
           to = ByteOf(key, range.depth)) {
        std::swap(key, *heads[to]++);
      }
      *heads[b]++ = key;
    }
  }
  KeySlice* group = range.begin;
  for (size_t b = 0; b < 256; ++b) {
    if (counts[b] > 1) add(KeyRange{group, ends[b], range.depth + 1});
    group = ends[b];
  }
}

// Orders keys whose first `window` bytes are equal and whose prefixes hold
// the sixteen bytes after those, zeros past a key's end: where they are
// equal too, a key that ends within them begins the other, and past them
// the text decides, eight bytes at a time.
struct WindowLess {
  std::string_view text;
  size_t window;
  bool operator()(const KeySlice& a, const KeySlice& b) const {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (a.next != b.next) return a.next < b.next;
    const std::string_view x = text.substr(a.offset, a.length);
    const std::string_view y = text.substr(b.offset, b.length);
    for (size_t from = window + kPrefixBytes;; from += 8) {
      if (x.size() <= from || y.size() <= from) return x.size() < y.size();
      const std::uint64_t x_word = PrefixOf(x, from);
      const std::uint64_t y_word = PrefixOf(y, from);
      if (x_word != y_word) return x_word < y_word;
    }
  }
};

// Keys equal in their sixteen prefix bytes, this many or more, are sorted
// on the sixteen after them, put in their prefixes for the while: fewer
// compare as fast by their text.
constexpr size_t kShiftFrom = 16;

void SortRanges(std::vector<KeyRange> waiting, std::string_view text,
                size_t window);

// Sorts keys equal in their first `window` bytes on the bytes after them,
// and gives the keys back their prefixes, which all of them share.
void SortPastWindow(KeyRange range, std::string_view text, size_t window) {
  const KeySlice first = *range.begin;
  for (KeySlice* key = range.begin; key != range.end; ++key) {
    const std::string_view bytes = text.substr(key->offset, key->length);
    key->prefix = PrefixOf(bytes, window);
    key->next = PrefixOf(bytes, window + 8);
  }
  SortRanges({KeyRange{range.begin, range.end, 0}}, text, window);
  for (KeySlice* key = range.begin; key != range.end; ++key) {
    key->prefix = first.prefix;
    key->next = first.next;
  }
}

size_t LongestKey(KeyRange range) {
  size_t longest = 0;
  for (const KeySlice* key = range.begin; key != range.end; ++key) {
    longest = std::max<size_t>(longest, key->length);
  }
  return longest;
}

// Sorts the ranges, whose keys are equal in their first `window` bytes,
// depth first: at most 255 waiting ranges a byte, and a nested call for
// each sixteen bytes past the first, of at most 255.
void SortRanges(std::vector<KeyRange> waiting, std::string_view text,
                size_t window) {
  const WindowLess less{text, window};
  while (!waiting.empty()) {
    const KeyRange range = waiting.back();
    waiting.pop_back();
    if (range.Splits()) {
      SplitRange(range, [&](KeyRange group) { waiting.push_back(group); });
    } else if (range.depth == kPrefixBytes && range.size() >= kShiftFrom &&
               LongestKey(range) > window + kPrefixBytes) {
      SortPastWindow(range, text, window + kPrefixBytes);
    } else {
      std::sort(range.begin, range.end, less);
    }
  }
}

// The keys are sorted in this many jobs at once.
constexpr size_t kSortJobs = 4;
// Fewer keys sort as fast on one thread.
constexpr size_t kParallelFrom = 32 * 1024;
// The sorted lines are made in at most this many pieces at once.
constexpr size_t kMostWriteJobs = 8;

// Calls `job(i)` for i = 0 .. count - 1 at once, one of them on this
// thread, and returns when all are done. The jobs are independent: those
// no thread could be started for run here too, one after another. What a
// job raises on another thread is raised here once all are done.
template <typename Job>
void RunAtOnce(size_t count, Job job) {
  std::vector<std::exception_ptr> failures(count);
  const auto run = [&](size_t i) {
    try {
      job(i);
    } catch (...) {
      failures[i] = std::current_exception();
    }
  };
  {
    host::WorkerThreads others([] {});
    const size_t started = static_cast<size_t>(
        others.Start(static_cast<int>(count) - 1,
                     [&run](int i) { run(static_cast<size_t>(i) + 1); }));
    run(0);
    for (size_t i = started + 1; i < count; ++i) run(i);
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace

KeySlice KeySliceOf(std::string_view key, std::uint32_t offset) {
  return KeySlice{PrefixOf(key, 0), PrefixOf(key, 8), offset,
                  static_cast<std::uint8_t>(key.size())};
}

void SortKeyArray::WriteSortedLines(
    size_t jobs, const std::function<void(std::shared_ptr<const std::string>)>&
                     write_lines) {
  SortKeys();
  // A key is left out where it repeats the one before it, so the pieces
  // need nothing of each other.
  const size_t count = keys_.size();
  const auto make = [&](size_t job) {
    host::Allocating(host::Allocation::kSortedPiece);
    const size_t begin = count * job / jobs;
    const size_t end = count * (job + 1) / jobs;
    auto lines = std::make_shared<std::string>();
    size_t bytes = 0;
    for (size_t i = begin; i < end; ++i) bytes += keys_[i].length + 2u;
    lines->reserve(bytes);
    WriteDistinct(begin, end, [&](std::string_view line) { *lines += line; });
    return lines;
  };
  struct Piece {
    size_t job = 0;
    std::shared_ptr<const std::string> lines;
  };
  // The first piece is made here and written while the others are made on
  // workers; what making one raised is raised when its turn comes.
  host::OrderedPool<Piece> others(
      [&make](Piece& piece, int) { piece.lines = make(piece.job); });
  for (size_t job = 1; job < jobs; ++job) others.Submit(Piece{job, nullptr});
  others.Start(static_cast<int>(jobs) - 1);
  write_lines(make(0));
  for (size_t job = 1; job < jobs; ++job) write_lines(others.TakeNext().lines);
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
  keys_.push_back(KeySliceOf(key, static_cast<std::uint32_t>(offset)));
  if (!in_place) text_.append(key);
}

void SortKeyArray::SortKeys() {
  const std::string_view text = Text();
  const KeyRange all{keys_.data(), keys_.data() + keys_.size(), 0};
  // Fewer keys, or one CPU, sort as fast on one thread.
  if (all.size() < kParallelFrom || host::UsableCpus() == 1) {
    SortRanges({all}, text, 0);
    return;
  }
  // Ranges split apart sort apart: the larger ones are split here, which
  // their sort would do anyway, and the ranges shared among the jobs, the
  // largest first, each to the job with the fewest keys so far. Equal keys
  // are equal lines, written once: their order is never seen.
  std::vector<KeyRange> ranges = {all};
  std::vector<KeyRange> split;
  const size_t most = all.size() / (2 * kSortJobs);
  for (bool again = true; again;) {
    again = false;
    split.clear();
    for (const KeyRange& range : ranges) {
      if (range.size() > most && range.Splits()) {
        SplitRange(range, [&](KeyRange group) { split.push_back(group); });
        again = true;
      } else {
        split.push_back(range);
      }
    }
    ranges.swap(split);
  }
  std::sort(
      ranges.begin(), ranges.end(),
      [](const KeyRange& a, const KeyRange& b) { return a.size() > b.size(); });
  std::array<std::vector<KeyRange>, kSortJobs> jobs;
  std::array<size_t, kSortJobs> loads{};
  for (const KeyRange& range : ranges) {
    const size_t job = static_cast<size_t>(
        std::min_element(loads.begin(), loads.end()) - loads.begin());
    jobs[job].push_back(range);
    loads[job] += range.size();
  }
  RunAtOnce(kSortJobs, [&](size_t i) {
    host::Allocating(host::Allocation::kSortJob);
    SortRanges(jobs[i], text, 0);
  });
}

namespace {

// Writes the keys sorted, each distinct one once.
void WriteSortedKeys(const Progress& progress, SortKeyArray& keys,
                     dos::DosTextWriter& sorted) {
  progress.WriteLine("Writing sorted keywords...");
  // Where CPUs are there for it, the lines are made on several at once; on
  // one, each key goes to the writer as it comes.
  const size_t jobs = static_cast<size_t>(
      std::clamp(host::UsableCpus() - 1, 1, static_cast<int>(kMostWriteJobs)));
  if (jobs > 1 && keys.size() >= kParallelFrom) {
    // Written behind, each piece is copied on the writer's threads.
    keys.WriteSortedLines(jobs, [&](std::shared_ptr<const std::string> lines) {
      sorted.WriteKeptLines(*lines, lines);
    });
  } else {
    keys.WriteSorted([&](std::string_view line) {
      if (!sorted.WriteAtOnce(line)) sorted.WriteLines(line);
    });
  }
}

// True when keys charging `charges` in all, one by one, could neither fail
// to fit nor leave less than the reserve free after any of them: the free
// memory only falls, and after the last it is still above the reserve.
bool NoChargeCanStop(const WorkMemory& memory, std::int64_t charges) {
  const std::int64_t free_bytes = memory.capacity() - memory.used();
  return free_bytes <= std::numeric_limits<std::int32_t>::max() &&
         free_bytes - charges >= kMemoryReserve;
}

}  // namespace

void SortKeywords(const RunSettings& settings, WorkMemory& memory,
                  FollowedKeys* followed) {
  const Progress progress(settings.QuietMode);
  progress.WriteLine("Tree-Sorting keywords ...");
  const WorkMemory::Mark mark = memory.TakeMark();
  const std::string references_name = WorkFileName(settings, kKeywordFileName);
  const WorkMemory::Reading reading(memory, references_name);
  dos::DosTextReader references(references_name);
  // As for the database: with nothing shown meanwhile, a failed write found
  // one buffer late ends the run as it would have.
  dos::DosTextWriter sorted(WorkFileName(settings, kSortedFileName),
                            dos::DosTextWriter::Mode::kTruncate,
                            {.write_behind = !progress.Shows(), .follow = {}});

  // The keys of the file the collection wrote were found as it wrote them:
  // where no charge of theirs can stop the run, they are charged at once,
  // with no figure shown, and used where a mapping of the file puts them.
  std::optional<std::vector<KeySlice>> followed_keys;
  std::optional<host::MappedFile> whole;
  if (followed != nullptr && !progress.Shows() &&
      NoChargeCanStop(memory, followed->charges())) {
    followed_keys = followed->Take(references.Version());
    if (followed_keys) whole = references.MapWhole();
  }
  if (whole) {
    SortKeyArray keys(memory, whole->text());
    memory.Allocate(followed->charges());
    keys.AdoptKeys(std::move(*followed_keys));
    WriteSortedKeys(progress, keys, sorted);
  } else {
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
    WriteSortedKeys(progress, keys, sorted);
  }
  references.CheckUnchanged();  // the keys lay in its mapping
  references.Close();
  sorted.Close();
  memory.Release(mark);
}

}  // namespace korvada
