#include "sort/sort_keywords.h"

#include <algorithm>

#include "dos/text_file.h"
#include "text/short_string.h"
#include "work/memory_guard.h"
#include "work/progress.h"
#include "work/work_files.h"

namespace korvada {

namespace {

std::uint32_t PrefixOf(std::string_view key) {
  std::uint32_t prefix = 0;
  for (size_t i = 0; i < 4; ++i) {
    const unsigned char c =
        i < key.size() ? static_cast<unsigned char>(key[i]) : 0;
    prefix = prefix << 8 | c;
  }
  return prefix;
}

}  // namespace

void SortKeyArray::Reserve(std::uint64_t file_bytes) {
  const std::uint64_t free_bytes = static_cast<std::uint64_t>(
      std::max<std::int64_t>(memory_.capacity() - memory_.used(), 0));
  text_.reserve(static_cast<size_t>(std::min(file_bytes, free_bytes)));
  keys_.reserve(
      static_cast<size_t>(std::min(file_bytes, free_bytes / kKeyNodeBytes)));
}

void SortKeyArray::InsertKey(std::string_view key) {
  memory_.Allocate(KeyNodeBytes(static_cast<std::int64_t>(key.size())));
  keys_.push_back(KeySlice{PrefixOf(key),
                           static_cast<std::uint32_t>(text_.size()),
                           static_cast<std::uint8_t>(key.size())});
  text_.append(key);
}

void SortKeyArray::SortKeys() {
  // Equal prefixes mean equal first four bytes, or a shorter key padded
  // with zeros against one holding zeros: the text decides.
  std::sort(keys_.begin(), keys_.end(),
            [this](const KeySlice& a, const KeySlice& b) {
              if (a.prefix != b.prefix) return a.prefix < b.prefix;
              return CompareBytes(View(a), View(b)) < 0;
            });
}

void SortKeywords(const RunSettings& settings, WorkMemory& memory) {
  const Progress progress(settings.QuietMode);
  progress.WriteLine("Tree-Sorting keywords ...");
  const WorkMemory::Mark mark = memory.TakeMark();
  dos::DosTextReader references(WorkFileName(settings, kKeywordFileName));
  dos::DosTextWriter sorted(WorkFileName(settings, kSortedFileName));

  SortKeyArray keys(memory);
  keys.Reserve(references.Size());
  ShortString line(ShortString::kMaxCapacity);
  while (!references.AtEnd()) {
    references.ReadLine(line);
    keys.InsertKey(line.view());
    CheckMemory(progress, memory);
  }
  progress.WriteLine("Writing sorted keywords...");
  keys.WriteSorted([&](std::string_view key) { sorted.WriteLine(key); });
  references.Close();
  sorted.Close();
  memory.Release(mark);
}

}  // namespace korvada
