#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "work/run_settings.h"
#include "work/work_memory.h"

namespace korvada {

// One key: its first sixteen bytes as two big-endian numbers (zeros past
// its end), and where its bytes stand in the array's text. Most
// comparisons end at the prefix, without a look at the text: with four
// bytes, a keyword's references all reached the text. 24 bytes, less than
// the 32 each key is charged.
struct KeySlice {
  std::uint64_t prefix;  // bytes 0 to 7
  std::uint64_t next;    // bytes 8 to 15
  std::uint32_t offset;
  std::uint8_t length;
};
static_assert(sizeof(KeySlice) == 24);

// The slice of `key`, whose bytes stand at `offset` of the array's text.
KeySlice KeySliceOf(std::string_view key, std::uint32_t offset);

// The sort keys, whole reference lines, charged to the work memory as one
// KeyNode each (duplicates too), as the tree the charges stand for would
// be, and written back in unsigned byte order, each distinct key once.
// Sorting a flat array keeps every input order, sorted, reversed or all
// equal, at O(n log n) without deep recursion.
class SortKeyArray {
 public:
  // Keys are copied into the array's own text, or, given `in_place`, a
  // text of lines each ended by CR LF, used where they lie in it as whole
  // lines; it must then outlive the array.
  explicit SortKeyArray(WorkMemory& memory, std::string_view in_place = {})
      : memory_(memory), in_place_(in_place) {}

  // Room for the keys of a file of `file_bytes`: at most that many bytes
  // and, since each key is charged 32 bytes or more, at most what the free
  // work memory can pay for. Pages that stay unused cost nothing.
  void Reserve(std::uint64_t file_bytes);
  // Adds a key; ends the run with error 203 when its node does not fit.
  // A key given in place must lie in the text given to the constructor.
  void InsertKey(std::string_view key);
  // Takes `keys`, made by KeySliceOf from the text given in place, as if
  // each was inserted; the caller has charged them.
  void AdoptKeys(std::vector<KeySlice> keys) { keys_ = std::move(keys); }
  // Calls `write` with every distinct key in ascending order, as a line
  // ended by CR LF.
  template <typename Write>
  void WriteSorted(Write write);
  // The same keys as lines ended by CR LF, made in `jobs` pieces at once
  // and handed to `write_lines` in order, each once it and those before it
  // are made.
  void WriteSortedLines(
      size_t jobs,
      const std::function<void(std::shared_ptr<const std::string>)>&
          write_lines);
  size_t size() const { return keys_.size(); }

 private:
  std::string_view Text() const {
    return in_place_.data() != nullptr ? in_place_ : std::string_view(text_);
  }
  std::string_view View(const KeySlice& key) const {
    return Text().substr(key.offset, key.length);
  }
  // `key` and its CR LF: where it lies in place, with the one after it.
  template <typename Write>
  void WriteLine(const KeySlice& key, Write write) const;
  void SortKeys();
  // Calls `write` with keys `begin` to `end` of the sorted array, each
  // that does not repeat the one before it, as lines ended by CR LF.
  template <typename Write>
  void WriteDistinct(size_t begin, size_t end, Write write) const;
  // Key i is the one before it again.
  bool RepeatsTheOneBefore(size_t i) const {
    const KeySlice& key = keys_[i];
    const KeySlice& before = keys_[i - 1];
    return key.prefix == before.prefix && key.next == before.next &&
           key.length == before.length && View(key) == View(before);
  }

  WorkMemory& memory_;
  const std::string_view in_place_;
  std::string text_;
  std::vector<KeySlice> keys_;
};

template <typename Write>
void SortKeyArray::WriteLine(const KeySlice& key, Write write) const {
  if (in_place_.data() != nullptr) {
    write(in_place_.substr(key.offset, key.length + 2u));
    return;
  }
  std::string line(View(key));
  line += "\r\n";
  write(line);
}

template <typename Write>
void SortKeyArray::WriteSorted(Write write) {
  SortKeys();
  WriteDistinct(0, keys_.size(), write);
}

template <typename Write>
void SortKeyArray::WriteDistinct(size_t begin, size_t end, Write write) const {
  // Sorted, the keys' bytes lie all over the text: each key is asked for
  // a few keys before it is written, and a key is told from the one before
  // it by its prefixes and length where they differ, without a look at it.
  // Equal keys lie side by side, so the one before is the last written.
  constexpr size_t kAhead = 8;
  for (size_t i = begin; i < end; ++i) {
    if (i + kAhead < end) {
      __builtin_prefetch(Text().data() + keys_[i + kAhead].offset);
    }
    if (i > 0 && RepeatsTheOneBefore(i)) continue;
    WriteLine(keys_[i], write);
  }
}

class FollowedKeys;

// Reads KEYWORDS.TXT and writes KEYWORDS.SRT: its lines sorted, each
// distinct line once. Raises TooManyFilesStop when the keys leave fewer than
// 4096 bytes of work memory free. Given `followed`, takes the keys from it
// where they stand for the file and nothing is shown.
void SortKeywords(const RunSettings& settings, WorkMemory& memory,
                  FollowedKeys* followed = nullptr);

}  // namespace korvada
