#pragma once

#include <cstdint>
#include <string_view>

namespace korvada {

// The console text that quiet mode silences: stage headings, file names,
// keywords and progress figures. Messages that quiet mode keeps (the help,
// the ignored parameter, the too-many-files stop) go to the console itself.
class Progress {
 public:
  explicit Progress(bool quiet) : quiet_(quiet) {}

  void Write(std::string_view text) const;
  void WriteLine(std::string_view text = {}) const;
  // ShowWord, unless quiet.
  void Word(std::string_view word) const;
  // False in quiet mode, where nothing is shown.
  bool Shows() const { return !quiet_; }

 private:
  bool quiet_;
};

// Writes `word` (cut to 80) to the console, after a line end when the cursor
// column plus its length would pass column 75.
void ShowWord(std::string_view word);

// The 1-based column of the console cursor.
std::uint8_t CursorColumn();

}  // namespace korvada
