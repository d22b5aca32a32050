#include "harvest/file_harvest.h"

#include <algorithm>

#include "dos/dos_error.h"
#include "harvest/bulletin_lines.h"
#include "host/host_calls.h"

namespace korvada {

namespace {

// Empties `harvest` for the next file, keeping its room. A file read ahead
// is read over the text of the one before it, which needs no clearing; any
// other text starts empty.
void StartHarvest(FileHarvest& harvest, const HarvestRules& rules) {
  if (!rules.ahead) harvest.text.clear();
  harvest.lines.clear();
  harvest.keywords.clear();
  harvest.complete = false;
  harvest.opened = false;
  harvest.error = nullptr;
  harvest.left_to_caller = false;
  harvest.line_limit = rules.line_limit;
}

// The line readers' calls, noted in `harvest`: a line whose text ends at
// `line_end`, before its CR LF, and a keyword, a view into its text.
struct HarvestNotes {
  FileHarvest& harvest;

  void Line(bool blank, size_t line_end) const {
    harvest.lines.push_back(
        FileHarvest::Line{static_cast<std::uint32_t>(harvest.keywords.size()),
                          static_cast<std::uint32_t>(line_end + 2), blank});
  }
  void Keyword(std::string_view word) const {
    harvest.keywords.push_back(FileHarvest::Word{
        static_cast<std::uint32_t>(word.data() - harvest.text.data()),
        static_cast<std::uint32_t>(word.size())});
    harvest.lines.back().keywords_end =
        static_cast<std::uint32_t>(harvest.keywords.size());
  }
};

// A file read ahead is small: read whole into its text, a plain one is its
// own text, with no line copied on its own. True when it was plain; any
// other is left to be read again, from the copy the reader then holds.
bool HarvestWholeFile(dos::DosTextReader& source, const HarvestRules& rules,
                      FileHarvest& harvest) {
  // Read on a worker: what fails here, an allocation too, is kept in the
  // harvest and raised where it is applied.
  host::Allocating(host::Allocation::kHarvest);
  source.ReadWholeOver(harvest.text, 2);
  const HarvestNotes notes{harvest};
  if (ReadPlainBulletinLines(
          harvest.text, rules.line_limit,
          [&](bool blank, size_t end) { notes.Line(blank, end); },
          [&](std::string_view word) { notes.Keyword(word); })) {
    return true;
  }
  harvest.text.clear();
  source.HoldWhole();
  return false;
}

// The file's lines taken one by one, as far as the limit.
bool HarvestLineByLine(dos::DosTextReader& source, const HarvestRules& rules,
                       FileHarvest& harvest) {
  const HarvestNotes notes{harvest};
  return ReadBulletinLines(
      source, harvest.text,
      [&] { return harvest.lines.size() < rules.line_limit; },
      [&](bool blank) { notes.Line(blank, harvest.text.size()); },
      [&](std::string_view word) { notes.Keyword(word); });
}

}  // namespace

void HarvestFileInto(const dos::ListedFile& file, const HarvestRules& rules,
                     FileHarvest& harvest) {
  StartHarvest(harvest, rules);
  try {
    dos::DosTextReader source(file, rules.passed_over);
    harvest.opened = true;
    if (rules.ahead && source.Size() > rules.largest) {
      harvest.text.clear();
      harvest.left_to_caller = true;
      return;
    }
    if (!rules.ahead) {
      harvest.text.reserve(static_cast<size_t>(source.Size()) + 2);
    }
    harvest.complete = rules.ahead && HarvestWholeFile(source, rules, harvest);
    if (!harvest.complete) {
      harvest.complete = HarvestLineByLine(source, rules, harvest);
    }
    if (!harvest.complete) {
      // Stopped at the limit: the next line's charge cannot be paid.
      harvest.error = std::make_exception_ptr(
          dos::RunTimeError(dos::DosError::kHeapOverflow,
                            dos::Operation::kAllocating, file.dos_name));
    }
  } catch (...) {
    if (!harvest.opened) harvest.text.clear();
    harvest.error = std::current_exception();
  }
}

}  // namespace korvada
