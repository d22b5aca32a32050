/*
 * Passes text to the shared console unless quiet, and breaks the line before a word that would run
 * too far right.
 */
#include "work/progress.h"

#include "dos/console.h"

namespace korvada {

namespace {
constexpr size_t kWordWidth = 80;
constexpr int kWrapColumn = 75;
}  // namespace

void Progress::Write(std::string_view text) const {
  if (!quiet_) dos::Console().Write(text);
}

void Progress::WriteLine(std::string_view text) const {
  if (!quiet_) dos::Console().WriteLine(text);
}

void Progress::Word(std::string_view word) const {
  if (!quiet_) ShowWord(word);
}

void ShowWord(std::string_view word) {
  word = word.substr(0, kWordWidth);
  dos::ConsoleWriter& console = dos::Console();
  // The column is 1-based: at column 70 a word of 5 stays, one of 6 starts a new line.
  if (CursorColumn() + static_cast<int>(word.size()) > kWrapColumn) {
    console.WriteLine();
  }
  console.Write(word);
}

std::uint8_t CursorColumn() { return dos::Console().Column(); }

}  // namespace korvada
