/*
 * Watches the free work memory and carries out the halt when it runs short. CheckMemory shows the
 * figure, then throws; TooManyFiles is the answer to that throw and supplies the exit status.
 */
#include "work/memory_guard.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "dos/console.h"
#include "work/stops.h"
#include "work/work_files.h"

namespace korvada {

std::int32_t FreeMemory(const WorkMemory& memory) { return memory.FreeBytes(); }

namespace {

void ShowFreeMemory(const Progress& progress, const WorkMemory& memory) {
  // Formatted on the stack: this runs once per sort key.
  char figure[48] = "Memory left: ";
  // The label takes 13 bytes, the number at most 11 and the tail 10: 34 in all, within the 48.
  char* end = std::to_chars(figure + 13, figure + 32, FreeMemory(memory)).ptr;
  const std::string_view tail = " Bytes   \r";
  end = std::copy(tail.begin(), tail.end(), end);
  progress.Write(std::string_view(figure, static_cast<size_t>(end - figure)));
}

}  // namespace

void CheckMemory(const Progress& progress, const WorkMemory& memory) {
  if (progress.Shows()) ShowFreeMemory(progress, memory);
  // Exactly 4096 bytes free still passes.
  if (FreeMemory(memory) < kMemoryReserve) throw TooManyFilesStop{};
}

int TooManyFiles(const RunSettings& settings) {
  dos::ConsoleWriter& console = dos::Console();
  console.WriteLine("Sorry, too many files. Try age < " +
                    std::to_string(settings.MaxAge));
  // The heading this prints obeys quiet mode, unlike the two lines written here.
  EraseWorkFiles(settings);
  console.WriteLine("Program halted.");
  return 1;
}

}  // namespace korvada
