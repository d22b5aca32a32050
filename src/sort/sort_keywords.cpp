#include "sort/sort_keywords.h"

#include <algorithm>

#include "dos/text_file.h"
#include "text/short_string.h"
#include "work/memory_guard.h"
#include "work/progress.h"
#include "work/work_files.h"

namespace korvada {

void SortKeyArray::InsertKey(std::string_view key) {
  memory_.Allocate(KeyNodeBytes(static_cast<std::int64_t>(key.size())));
  keys_.push_back(KeySlice{static_cast<std::uint32_t>(text_.size()),
                           static_cast<std::uint8_t>(key.size())});
  text_.append(key);
}

void SortKeyArray::SortKeys() {
  std::sort(keys_.begin(), keys_.end(),
            [this](const KeySlice& a, const KeySlice& b) {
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
