#include "sort/sort_keywords.h"

#include <algorithm>

#include "dos/console.h"
#include "dos/text_file.h"
#include "run/memory_guard.h"
#include "run/work_files.h"
#include "text/short_string.h"

namespace korvada {

void KeyTree::InsertKey(std::string_view key) {
  memory_.Allocate(KeyNodeBytes(static_cast<std::int64_t>(key.size())));
  keys_.push_back(KeyNode{static_cast<std::uint32_t>(text_.size()),
                          static_cast<std::uint8_t>(key.size())});
  text_.append(key);
}

void KeyTree::SortKeys() {
  std::sort(keys_.begin(), keys_.end(),
            [this](const KeyNode& a, const KeyNode& b) {
              return CompareBytes(View(a), View(b)) < 0;
            });
}

void SortKeywords(const RunSettings& settings, WorkMemory& memory) {
  dos::ConsoleWriter& console = dos::Console();
  if (!settings.QuietMode) console.WriteLine("Tree-Sorting keywords ...");
  const WorkMemory::Mark mark = memory.TakeMark();
  dos::DosTextReader references(WorkFileName(settings, kKeywordFileName));
  dos::DosTextWriter sorted(WorkFileName(settings, kSortedFileName));

  KeyTree tree(memory);
  ShortString line(ShortString::kMaxCapacity);
  while (!references.AtEnd()) {
    references.ReadLine(line);
    tree.InsertKey(line.view());
    CheckMemory(settings, memory);
  }
  if (!settings.QuietMode) console.WriteLine("Writing sorted keywords...");
  tree.WriteSorted([&](std::string_view key) { sorted.WriteLine(key); });
  references.Close();
  sorted.Close();
  memory.Release(mark);
}

}  // namespace korvada
