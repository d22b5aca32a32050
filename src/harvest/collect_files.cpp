#include "harvest/collect_files.h"

#include <vector>

#include "dos/dir_search.h"
#include "dos/dos_error.h"
#include "harvest/keyword.h"
#include "text/string_ops.h"
#include "work/stops.h"
#include "work/work_files.h"

namespace korvada {

namespace {
constexpr int kLineWidth = 80;

std::uint16_t DayNumber(const dos::DosDate& date) {
  return static_cast<std::uint16_t>(365u * static_cast<unsigned>(date.year) +
                                    30u * static_cast<unsigned>(date.month) +
                                    static_cast<unsigned>(date.day));
}
// A directory that is not there is passed over; one that is there but
// cannot be searched ends the run, or the database would lack its bulletins.
void RaiseUnlessMissing(dos::DosError found, const std::string& pattern) {
  switch (found) {
    case dos::DosError::kNone:
    case dos::DosError::kNoMoreFiles:
    case dos::DosError::kFileNotFound:
    case dos::DosError::kPathNotFound:
    case dos::DosError::kInvalidDrive:
      return;
    default:
      dos::RaiseRunTimeError(found, dos::Operation::kSearching, pattern);
  }
}

}  // namespace

std::uint16_t ApproximateAge(const dos::DosDate& today,
                             const dos::DosDate& file) {
  return static_cast<std::uint16_t>(DayNumber(today) - DayNumber(file));
}

std::string DateCode(const dos::DosDate& date) {
  return {DateChar(static_cast<std::uint16_t>(date.year % 100)),
          DateChar(static_cast<std::uint16_t>(date.month)),
          DateChar(static_cast<std::uint16_t>(date.day))};
}

void ProcessFile(CollectionState& state, const std::string& name,
                 const dos::DosDate& date) {
  dos::DosTextReader source(name);
  const WorkMemory::Mark mark = state.memory.TakeMark();
  std::string reference_tail = " ";
  reference_tail += DateCode(date);
  reference_tail += " ";
  reference_tail += std::to_string(state.FileIndex);
  reference_tail += " ";
  std::vector<std::string> lines;
  ShortString line(kLineWidth);
  auto read_line = [&] {
    state.memory.Allocate(kLineRecordBytes);
    source.ReadLine(line);
    lines.push_back(line.str());
    if (IsBlank(line.view())) ++state.ParagraphNo;
  };

  read_line();  // a title line: copied, never searched
  do {
    read_line();
    for (const ShortString& word : SplitWords(line.view())) {
      if (!IsKeyword(word.view())) continue;
      state.keywords.WriteLine(word.str() + reference_tail +
                               std::to_string(state.ParagraphNo));
      state.progress.Word(word.view());
      state.progress.Write(" ");
    }
  } while (!source.AtEnd());

  state.progress.WriteLine();
  for (const std::string& text : lines) state.text.WriteLine(text);
  state.text.WriteLine();
  state.memory.Release(mark);
}

void CollectFiles(const RunSettings& settings, FileTable& file_table,
                  WorkMemory& memory) {
  const Progress progress(settings.QuietMode);
  dos::DosTextWriter text(WorkFileName(settings, kTextFileName));
  dos::DosTextWriter keywords(WorkFileName(settings, kKeywordFileName));
  progress.WriteLine("Copying files not older than " +
                     std::to_string(settings.MaxAge) + " days");
  const dos::DosDate today = dos::TodaysDate();
  CollectionState state{progress, memory, text, keywords};

  for (const std::string& dir : settings.SearchDirs) {
    dos::DirectorySearch search;
    const std::string pattern = dir + "*.*";
    dos::DosError found = search.FindFirst(pattern, dos::kOrdinaryFilesOnly);
    RaiseUnlessMissing(found, pattern);
    for (; found == dos::DosError::kNone; found = search.FindNext()) {
      const std::string path = dir + search.entry().name;
      const dos::DosDate date = dos::UnpackDosDate(search.entry().stamp);
      if (ApproximateAge(today, date) > settings.MaxAge) continue;
      if (file_table.IsFull()) throw TooManyFilesStop{};
      state.FileIndex = file_table.Add(path);
      progress.Write(path);
      progress.Write(": ");
      ProcessFile(state, path, date);
      ++state.ParagraphNo;  // the empty line that closes the file's text
    }
    progress.WriteLine();
  }
  text.Close();
  keywords.Close();
}

}  // namespace korvada
