#include "harvest/collect_files.h"

#include <charconv>
#include <string_view>

#include "dos/dir_search.h"
#include "harvest/keyword.h"
#include "text/string_ops.h"
#include "work/stops.h"
#include "work/work_files.h"

namespace korvada {

namespace {
constexpr size_t kLineWidth = 80;

std::uint16_t DayNumber(const dos::DosDate& date) {
  return static_cast<std::uint16_t>(365u * static_cast<unsigned>(date.year) +
                                    30u * static_cast<unsigned>(date.month) +
                                    static_cast<unsigned>(date.day));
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

namespace {

// " " + the date code + " " + the file index + " ": what follows the
// keyword in each of the file's references.
std::string ReferenceTail(const dos::DosDate& date, std::int16_t file_index) {
  std::string tail = " ";
  tail += DateCode(date);
  tail += " ";
  tail += std::to_string(file_index);
  tail += " ";
  return tail;
}

// Writes `word` + `tail` + the paragraph number as one KEYWORDS.TXT line.
void WriteReference(CollectionState& state, std::string_view word,
                    std::string_view tail) {
  char number[16];
  char* end =
      std::to_chars(number, number + sizeof number, state.ParagraphNo).ptr;
  std::string& reference = state.reference;
  reference.assign(word);
  reference += tail;
  reference.append(number, end);
  state.keywords.WriteLine(reference);
}

}  // namespace

void ProcessFile(CollectionState& state, const std::string& name,
                 const dos::DosDate& date) {
  dos::DosTextReader source(name);
  const WorkMemory::Mark mark = state.memory.TakeMark();
  const std::string tail = ReferenceTail(date, state.FileIndex);
  // The lines go into one buffer, each with its CR LF, and reach
  // KORVADA.TXT in one piece once the file is read.
  std::string& text = state.file_text;
  text.clear();
  auto read_line = [&] {
    state.memory.Allocate(kLineRecordBytes);
    const size_t start = text.size();
    const size_t length = source.AppendLine(text, kLineWidth);
    if (IsBlank(std::string_view(text).substr(start))) ++state.ParagraphNo;
    text += "\r\n";
    return std::string_view(text).substr(start, length);
  };

  read_line();  // a title line: copied, never searched
  LineWords words;
  do {
    const std::string_view line = read_line();
    const int count = SplitWordViews(line, words);
    for (int i = 0; i < count; ++i) {
      const std::string_view word = words[static_cast<size_t>(i)];
      if (!IsKeyword(word)) continue;
      WriteReference(state, word, tail);
      state.progress.Word(word);
      state.progress.Write(" ");
    }
  } while (!source.AtEnd());

  state.progress.WriteLine();
  state.text.WriteLines(text);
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
    dos::DosError found =
        search.FindFirst(dir + "*.*", dos::kOrdinaryFilesOnly);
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
