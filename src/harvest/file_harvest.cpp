#include "harvest/file_harvest.h"

#include <algorithm>

#include "dos/dos_error.h"
#include "harvest/bulletin_lines.h"
#include "host/host_calls.h"

namespace korvada {

FileHarvest HarvestFile(const dos::ListedFile& file,
                        const HarvestRules& rules) {
  FileHarvest harvest;
  HarvestFileInto(file, rules, harvest);
  return harvest;
}

void HarvestFileInto(const dos::ListedFile& file, const HarvestRules& rules,
                     FileHarvest& harvest) {
  // A file read ahead is read over the text of the one before it, which
  // needs no clearing; any other text starts empty.
  if (!rules.ahead) harvest.text.clear();
  harvest.lines.clear();
  harvest.keywords.clear();
  harvest.complete = false;
  harvest.opened = false;
  harvest.error = nullptr;
  harvest.left_to_caller = false;
  harvest.line_limit = rules.line_limit;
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
    const auto add_line = [&](bool blank, size_t line_end) {
      harvest.lines.push_back(
          FileHarvest::Line{static_cast<std::uint32_t>(harvest.keywords.size()),
                            static_cast<std::uint32_t>(line_end + 2), blank});
    };
    const auto add_keyword = [&](std::string_view word) {
      harvest.keywords.push_back(FileHarvest::Word{
          static_cast<std::uint32_t>(word.data() - harvest.text.data()),
          static_cast<std::uint32_t>(word.size())});
      harvest.lines.back().keywords_end =
          static_cast<std::uint32_t>(harvest.keywords.size());
    };
    // A file read ahead is small: read whole into its text, a plain one is
    // its own text, with no line copied on its own. Any other is read again
    // and its lines taken one by one.
    if (rules.ahead) {
      // Read on a worker: what fails here, an allocation too, is kept in
      // the harvest and raised where it is applied.
      host::Allocating(host::Allocation::kHarvest);
      source.ReadWholeOver(harvest.text, 2);
      harvest.complete = ReadPlainBulletinLines(harvest.text, rules.line_limit,
                                                add_line, add_keyword);
      if (!harvest.complete) {
        harvest.text.clear();
        source.HoldWhole();
      }
    }
    if (!harvest.complete) {
      harvest.complete = ReadBulletinLines(
          source, harvest.text,
          [&] { return harvest.lines.size() < rules.line_limit; },
          [&](bool blank) { add_line(blank, harvest.text.size()); },
          add_keyword);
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
