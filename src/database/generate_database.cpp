#include "database/generate_database.h"

#include <string>

#include "database/paragraph_store.h"
#include "database/sorted_line.h"
#include "dos/console.h"
#include "dos/text_file.h"
#include "run/work_files.h"
#include "text/string_ops.h"

namespace korvada {

namespace {

constexpr int kIndexLineLimit = 78;
constexpr int kGroupIndent = 3;

std::string_view FirstChar(const ShortString& s) {
  return s.view().substr(0, 1);
}

void WriteIndexRecord(const RunSettings& settings, dos::DosTextReader& sorted,
                      dos::DosTextWriter& output) {
  dos::ConsoleWriter& console = dos::Console();
  output.WriteLine("INDEX");
  if (!settings.QuietMode) console.Write("INDEX ");
  ShortString line(ShortString::kMaxCapacity);
  ShortString previous(ShortString::kMaxCapacity);
  bool first = true;
  int column = 0;
  while (!sorted.AtEnd()) {
    sorted.ReadLine(line);
    const ShortString keyword = ParseSortedLine(line.view()).keyword;
    if (!first && keyword == previous) continue;
    if (first || FirstChar(keyword) != FirstChar(previous)) {
      output.WriteLine();
      output.Write(FirstChar(keyword));
      output.Write(": ");
      if (!settings.QuietMode) console.Write(".");
      column = kGroupIndent;
    }
    if (TrimmedLength(keyword.view()) + column + 1 >= kIndexLineLimit) {
      output.WriteLine();
      output.Write("   ");
      column = kGroupIndent;
    }
    output.Write(keyword.view());
    output.Write(" ");
    column += keyword.length() + 1;
    previous = keyword;
    first = false;
  }
  output.WriteLine();
}

void WriteKeywordRecords(const RunSettings& settings,
                         const FileTable& file_table,
                         dos::DosTextReader& sorted, ParagraphStore& store,
                         dos::DosTextWriter& output) {
  dos::ConsoleWriter& console = dos::Console();
  sorted.SeekTo(0);
  store.SeekParagraph(1);
  ShortString line(ShortString::kMaxCapacity);
  ShortString previous(ShortString::kMaxCapacity);
  bool first = true;
  while (!sorted.AtEnd()) {
    sorted.ReadLine(line);
    const SortedReference reference = ParseSortedLine(line.view());
    if (first || reference.keyword != previous) {
      output.WriteLine("&&");
      if (!settings.QuietMode) console.WriteLine();
      output.WriteLine(reference.keyword.view());
      if (!settings.QuietMode) {
        console.Write(reference.keyword.view());
        console.Write(" ");
      }
      previous = reference.keyword;
      first = false;
    }
    store.SeekParagraph(reference.paragraphNo);
    if (!settings.QuietMode) console.Write(".");
    store.WriteParagraph(output, file_table.Entry(reference.fileIndex));
  }
  output.WriteLine("&&");
  if (!settings.QuietMode) console.WriteLine();
}

}  // namespace

void GenerateDatabase(RunSettings& settings, const FileTable& file_table,
                      WorkMemory& memory) {
  dos::ConsoleWriter& console = dos::Console();
  if (!settings.QuietMode) {
    console.WriteLine("Generating output file " + settings.OutputName.str());
  }
  ParagraphStore store(settings, memory);
  settings.SlowMode = !store.LoadText() || settings.SlowMode;
  if (settings.SlowMode) {
    store.UseSlowMode();
    if (!settings.QuietMode) {
      console.WriteLine("Switching to slow processing mode");
    }
  }
  dos::DosTextWriter output(settings.OutputName.view(),
                            dos::DosTextWriter::Mode::kReplace);
  dos::DosTextReader sorted(WorkFileName(settings, kSortedFileName));
  WriteIndexRecord(settings, sorted, output);
  WriteKeywordRecords(settings, file_table, sorted, store, output);
  sorted.Close();
  store.Close();
  output.Close();
}

}  // namespace korvada
