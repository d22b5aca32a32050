/*
 * Watches the free work memory and winds up a run that has too little left. CheckMemory only
 * throws; whoever catches the stop calls TooManyFiles, which erases the work files and supplies
 * the exit status.
 */
#include "run/memory_guard.h"

#include <string>

#include "dos/console.h"
#include "run/program_exit.h"
#include "run/work_files.h"

namespace korvada {

namespace {
constexpr size_t kWordWidth = 80;
constexpr int kWrapColumn = 75;
}  // namespace

std::int32_t FreeMemory(const WorkMemory& memory) { return memory.FreeBytes(); }

void CheckMemory(const RunSettings& settings, const WorkMemory& memory) {
  if (!settings.QuietMode) {
    // The carriage return lets the next figure overwrite this one, and the trailing spaces cover
    // digits left by a longer number.
    dos::Console().Write("Memory left: " + std::to_string(FreeMemory(memory)) +
                         " Bytes   \r");
  }
  if (FreeMemory(memory) < kMemoryReserve) throw TooManyFilesStop{};
}

int TooManyFiles(const RunSettings& settings) {
  dos::ConsoleWriter& console = dos::Console();
  console.WriteLine("Sorry, too many files. Try age < " +
                    std::to_string(settings.MaxAge));
  EraseWorkFiles(settings);
  console.WriteLine("Program halted.");
  return 1;
}

void ShowWord(std::string_view word) {
  word = word.substr(0, kWordWidth);
  dos::ConsoleWriter& console = dos::Console();
  // At column 70 a word of 5 gives 75 and stays, while one of 6 gives 76 and moves to a new line.
  if (CursorColumn() + static_cast<int>(word.size()) > kWrapColumn) {
    console.WriteLine();
  }
  console.Write(word);
}

std::uint8_t CursorColumn() { return dos::Console().Column(); }

}  // namespace korvada
