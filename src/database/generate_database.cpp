#include "database/generate_database.h"

#include <optional>
#include <string>
#include <vector>

#include "database/footer.h"
#include "database/format.h"
#include "database/index_record.h"
#include "database/index_record_ahead.h"
#include "database/paragraph_store.h"
#include "database/reference_lookahead.h"
#include "database/sorted_line.h"
#include "dos/text_reader.h"
#include "dos/text_writer.h"
#include "text/string_ops.h"
#include "work/progress.h"
#include "work/work_files.h"

namespace korvada {

namespace {

void WriteKeywordRecords(const Progress& progress, const FileTable& file_table,
                         dos::DosTextReader& sorted,
                         std::optional<dos::MappedLines> mapped,
                         ParagraphStore& store, dos::DosTextWriter& output) {
  sorted.SeekTo(0);
  store.SeekParagraph(1);
  ReferenceLookahead references(sorted, store, std::move(mapped));
  ShortString previous(ShortString::kMaxCapacity);
  bool first = true;
  // Made once per file. Every index past the table names the empty
  // entry, as 0 does.
  std::vector<std::optional<Footer>> footers(kFileTableSize + 1);
  const auto footer_of = [&](std::uint16_t index) -> const Footer& {
    const int slot = index <= kFileTableSize ? index : 0;
    std::optional<Footer>& footer = footers[static_cast<size_t>(slot)];
    if (!footer) footer = MakeFooter(file_table.Entry(slot));
    return *footer;
  };
  while (const SortedFields* next = references.Next()) {
    const SortedFields& reference = *next;
    if (first || reference.keyword != previous.view()) {
      output.WriteLine(kRecordEnd);
      progress.WriteLine();
      output.WriteLine(reference.keyword);
      progress.Write(reference.keyword);
      progress.Write(" ");
      previous = reference.keyword;
      first = false;
    }
    store.SeekParagraph(reference.paragraphNo);
    progress.Write(".");
    store.WriteParagraph(output, footer_of(reference.fileIndex));
  }
  output.WriteLine(kRecordEnd);
  progress.WriteLine();
}

}  // namespace

void GenerateDatabase(RunSettings& settings, const FileTable& file_table,
                      WorkMemory& memory, const TextLayout* layout) {
  const Progress progress(settings.QuietMode);
  progress.WriteLine("Generating output file " + settings.OutputName);
  const std::string sorted_name = WorkFileName(settings, kSortedFileName);
  IndexRecordAhead index(sorted_name);
  ParagraphStore store(settings, memory);
  settings.SlowMode = !store.LoadText(layout) || settings.SlowMode;
  if (settings.SlowMode) {
    store.UseSlowMode(store.LoadCharge());
    progress.WriteLine("Switching to slow processing mode");
  }
  // A quiet run shows nothing between two writes, so a failed write found
  // one buffer late ends it just as it would have; with progress shown,
  // more of it would come before the report.
  dos::DosTextWriter output(settings.OutputName,
                            dos::DosTextWriter::Mode::kReplace,
                            {.write_behind = !progress.Shows(), .follow = {}});
  dos::DosTextReader sorted(sorted_name);
  // The record pass takes the lines where the INDEX record found them,
  // while they are those of the file opened here.
  const bool replayed = index.Replay(output, progress);
  std::optional<dos::MappedLines> mapped = index.TakeMapping(sorted.Version());
  if (!mapped) mapped = sorted.MapPlainLines(ShortString::kMaxCapacity);
  if (!replayed) WriteIndexRecord(progress, sorted, output, mapped);
  WriteKeywordRecords(progress, file_table, sorted, std::move(mapped), store,
                      output);
  // What was mapped is used up: a work file cut or grown meanwhile fails
  // the run before the database replaces the old one.
  sorted.CheckUnchanged();
  store.CheckUnchanged();
  sorted.Close();
  store.Close();
  output.Close();
}

}  // namespace korvada
