#include "harvest/collect_files.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/dir_search.h"
#include "dos/text_reader.h"
#include "dos/text_writer.h"
#include "harvest/bulletin_lines.h"
#include "harvest/harvest_ahead.h"
#include "harvest/keyword.h"
#include "host/file_identity.h"
#include "host/usable_cpus.h"
#include "text/string_ops.h"
#include "work/progress.h"
#include "work/search_dir.h"
#include "work/stops.h"
#include "work/work_files.h"

namespace korvada {

namespace {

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

// The state one accepted file is processed with.
struct CollectionState {
  const Progress& progress;
  WorkMemory& memory;
  dos::DosTextWriter& text;
  dos::DosTextWriter& keywords;
  std::int16_t FileIndex = 0;
  // The paragraph of KORVADA.TXT being written; 32 bits so that long texts
  // keep their numbers.
  std::uint32_t ParagraphNo = 1;
  // The text of the file being processed, its lines with their CR LF; kept
  // across files so that its capacity is allocated once.
  std::string file_text{};
  // What follows the keyword in the file's KEYWORDS.TXT lines of paragraph
  // ReferenceParagraph: the reference tail, the number and CR LF; made
  // once for all the keywords of a paragraph.
  std::string reference_end{};
  std::uint32_t ReferenceParagraph = 0;
  bool reference_end_made = false;
  // Where KORVADA.TXT's paragraphs go, if followed, and how much of it is
  // written.
  TextLayout* layout = nullptr;
  std::uint64_t text_written = 0;
};

// Bulletins are read ahead on this many threads at most, and on one CPU
// fewer than the run may use: this thread applies what they read.
constexpr int kHarvestThreads = 4;
int HarvestThreads() {
  return std::clamp(host::UsableCpus() - 1, 1, kHarvestThreads);
}
// A larger file is read when its turn comes, so that little text waits.
constexpr std::uint64_t kLargestAhead = 1024 * 1024;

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

// The effects of one line read: its charge comes before it is read.
void ChargeLine(CollectionState& state) {
  state.memory.Allocate(kLineRecordBytes);
}

void CountParagraph(CollectionState& state, bool blank) {
  if (blank) ++state.ParagraphNo;
}

// Follows the line at [start, end) of the file's text, its CR LF
// included, into the layout of KORVADA.TXT.
void FollowLine(CollectionState& state, size_t start, size_t end, bool blank) {
  if (state.layout == nullptr) return;
  state.layout->AddLine(state.text_written + start, state.text_written + end,
                        blank);
}

// A new file's references get a tail of their own.
void StartReferences(CollectionState& state) {
  state.reference_end_made = false;
}

// Writes `word` + `tail` + the paragraph number as one KEYWORDS.TXT line and
// shows the word.
void RecordKeyword(CollectionState& state, std::string_view word,
                   std::string_view tail) {
  std::string& end = state.reference_end;
  if (!state.reference_end_made ||
      state.ReferenceParagraph != state.ParagraphNo) {
    char number[16];
    char* number_end =
        std::to_chars(number, number + sizeof number, state.ParagraphNo).ptr;
    end.assign(tail);
    end.append(number, number_end);
    end += "\r\n";
    state.ReferenceParagraph = state.ParagraphNo;
    state.reference_end_made = true;
  }
  if (!state.keywords.WriteAtOnce(word, end)) {
    const std::string line = std::string(word) + end;
    state.keywords.WriteLine(std::string_view(line).substr(0, line.size() - 2));
  }
  state.progress.Word(word);
  state.progress.Write(" ");
}

void FinishFile(CollectionState& state, std::string_view text,
                WorkMemory::Mark mark) {
  state.progress.WriteLine();
  state.text.WriteLines(text);
  state.text.WriteLine();
  FollowLine(state, text.size(), text.size() + 2, true);
  state.text_written += text.size() + 2;
  state.memory.Release(mark);
}

// The lines one file's region can pay for.
size_t LineLimit(const WorkMemory& memory) {
  return static_cast<size_t>(std::max<std::int32_t>(memory.FreeBytes(), 0) /
                             kLineRecordBytes);
}

// Applies a harvest's effects in the order ProcessFile has them.
void ApplyHarvest(CollectionState& state, const FileHarvest& harvest,
                  const dos::DosDate& date) {
  if (!harvest.opened) std::rethrow_exception(harvest.error);
  const WorkMemory::Mark mark = state.memory.TakeMark();
  const std::string tail = ReferenceTail(date, state.FileIndex);
  StartReferences(state);
  size_t word = 0;
  size_t line_start = 0;
  for (const FileHarvest::Line& line : harvest.lines) {
    ChargeLine(state);
    CountParagraph(state, line.blank);
    FollowLine(state, line_start, line.end, line.blank);
    line_start = line.end;
    for (; word < line.keywords_end; ++word) {
      RecordKeyword(state, harvest.Keyword(word), tail);
    }
  }
  if (!harvest.complete) {
    // The line that failed to read, or the first past the limit, whose
    // charge does not fit.
    ChargeLine(state);
    std::rethrow_exception(harvest.error);
  }
  FinishFile(state, harvest.text, mark);
}

// Copies one accepted file, as its search listed it, and records its
// keywords; `date` gives the date code. One of `passed_over` when opened
// holds nothing. Leaves ParagraphNo at the paragraph of the file's last line.
void ProcessFile(CollectionState& state, const dos::ListedFile& file,
                 const dos::DosDate& date,
                 const std::vector<host::FileIdentity>& passed_over) {
  dos::DosTextReader source(file, passed_over);
  const WorkMemory::Mark mark = state.memory.TakeMark();
  const std::string tail = ReferenceTail(date, state.FileIndex);
  StartReferences(state);
  // The lines go into one buffer, each with its CR LF, and reach
  // KORVADA.TXT in one piece once the file is read.
  std::string& text = state.file_text;
  text.clear();
  size_t line_start = 0;
  ReadBulletinLines(
      source, text,
      [&] {
        ChargeLine(state);
        return true;
      },
      [&](bool blank) {
        CountParagraph(state, blank);
        FollowLine(state, line_start, text.size() + 2, blank);
        line_start = text.size() + 2;
      },
      [&](std::string_view word) { RecordKeyword(state, word, tail); });
  FinishFile(state, text, mark);
}

struct AcceptedFile {
  dos::ListedFile file;  // its DOS name is its path
  dos::DosDate date;
};

// The files of `dir` young enough to be taken, in the search's order. They
// hold the directory open until the last of them goes.
std::vector<AcceptedFile> AcceptedFiles(
    const RunSettings& settings, const std::string& dir,
    const dos::DosDate& today, const std::vector<host::FileIdentity>& own) {
  std::vector<AcceptedFile> files;
  dos::DirectorySearch search;
  dos::DosError found = FindFirstInSearchDir(search, dir);
  if (found == dos::DosError::kPathNotFound) WarnSearchDirMissing(dir);
  for (; found == dos::DosError::kNone; found = search.FindNext()) {
    if (IsOwnFile(search.entry(), own)) continue;
    const dos::DosDate date = dos::UnpackDosDate(search.entry().stamp);
    if (ApproximateAge(today, date) > settings.MaxAge) continue;
    files.push_back(
        AcceptedFile{search.Listed(dir + search.entry().name), date});
  }
  return files;
}

// The accepted files to read ahead: files past the table's end are never
// read, the stop comes first.
std::vector<dos::ListedFile> FilesToReadAhead(
    const std::vector<AcceptedFile>& files, const FileTable& file_table) {
  std::vector<dos::ListedFile> listed;
  for (size_t i = 0; i < files.size() && !file_table.IsFull() &&
                     listed.size() + file_table.count() < kFileTableSize;
       ++i) {
    listed.push_back(files[i].file);
  }
  return listed;
}

// Takes one accepted file: its harvest from the workers, unless it was left
// to this thread. ProcessFile then reads it, its lines interleaved with the
// references written: a large one is read only as far as its charges go.
void TakeFile(CollectionState& state, HarvestAhead& ahead, size_t i,
              const AcceptedFile& file, const HarvestRules& rules) {
  FileHarvest harvest = ahead.Take(i);
  if (harvest.left_to_caller || harvest.line_limit != LineLimit(state.memory)) {
    ProcessFile(state, file.file, file.date, rules.passed_over);
  } else {
    ApplyHarvest(state, harvest, file.date);
  }
  ahead.GiveBack(std::move(harvest));
}

// Collects the accepted `files` of one search directory in their order,
// each named in the file table as its turn comes.
void CollectDirectory(CollectionState& state, FileTable& file_table,
                      const std::vector<AcceptedFile>& files,
                      const HarvestRules& rules) {
  HarvestAhead ahead(FilesToReadAhead(files, file_table), rules,
                     HarvestThreads());
  for (size_t i = 0; i < files.size(); ++i) {
    if (file_table.IsFull()) throw TooManyFilesStop{};
    const std::string& path = files[i].file.dos_name;
    state.FileIndex = file_table.Add(path);
    state.progress.Write(path);
    state.progress.Write(": ");
    const WorkMemory::Reading reading(state.memory, path);
    TakeFile(state, ahead, i, files[i], rules);
    ++state.ParagraphNo;  // the empty line that closes the file's text
  }
  state.progress.WriteLine();
}

}  // namespace

void CollectFiles(const RunSettings& settings, FileTable& file_table,
                  WorkMemory& memory, TextLayout* layout,
                  FileFollower* keywords_follower) {
  const Progress progress(settings.QuietMode);
  const std::string text_name = WorkFileName(settings, kTextFileName);
  const std::string keywords_name = WorkFileName(settings, kKeywordFileName);
  // As for the sorted keywords: with nothing shown meanwhile, a failed
  // write found a buffer or two late ends the run as it would have. Only
  // where CPUs are left beside the readers: on fewer, the writing threads
  // took turns with those they fed, and the run took longer.
  const bool behind =
      !progress.Shows() && host::UsableCpus() > HarvestThreads() + 1;
  dos::DosTextWriter text(text_name, dos::DosTextWriter::Mode::kTruncate,
                          {.write_behind = behind, .follow = {}});
  // The sort shows a figure for each key it reads: only where it shows
  // nothing may it take them from a follower.
  dos::TextWriterOptions keyword_options{.write_behind = behind, .follow = {}};
  const bool follow = !progress.Shows() && keywords_follower != nullptr;
  if (follow) {
    keyword_options.follow = [keywords_follower](std::string_view bytes) {
      keywords_follower->Written(bytes);
    };
  }
  dos::DosTextWriter keywords(keywords_name,
                              dos::DosTextWriter::Mode::kTruncate,
                              std::move(keyword_options));
  progress.WriteLine("Copying files not older than " +
                     std::to_string(settings.MaxAge) + " days");
  const dos::DosDate today = dos::TodaysDate();
  CollectionState state{progress, memory, text, keywords};
  state.layout = layout;
  // The work files exist now: the text being written is never read back.
  const std::vector<host::FileIdentity> own = OwnFiles(settings);
  const HarvestRules rules{LineLimit(memory), true, kLargestAhead, own};
  for (const std::string& dir : settings.SearchDirs) {
    CollectDirectory(state, file_table,
                     AcceptedFiles(settings, dir, today, own), rules);
  }
  text.Close();
  if (layout != nullptr) layout->Finish(text.ClosedVersion());
  keywords.Close();
  if (follow) keywords_follower->Closed(keywords.ClosedVersion());
}

}  // namespace korvada
