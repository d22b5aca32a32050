#include "database/generate_database.h"

#include <deque>
#include <exception>
#include <string>

#include "database/format.h"
#include "database/index_record.h"
#include "database/paragraph_store.h"
#include "database/sorted_line.h"
#include "dos/text_file.h"
#include "text/string_ops.h"
#include "work/progress.h"
#include "work/work_files.h"

namespace korvada {

namespace {

// The record pass's references, read from KEYWORDS.SRT ahead of their use
// and announced to the store, which in slow mode reads their paragraphs on
// other threads. A failed read is raised where the reference would have
// been read.
class ReferenceLookahead {
 public:
  ReferenceLookahead(dos::DosTextReader& sorted, ParagraphStore& store)
      : sorted_(sorted), store_(store) {}

  // The next reference, valid until the next call; null after the last.
  const SortedReference* Next() {
    if (taken_) queue_.pop_front();  // kept until now: no copy to hand out
    ReadAhead();
    taken_ = !queue_.empty();
    if (!taken_ && error_) std::rethrow_exception(error_);
    return taken_ ? &queue_.front() : nullptr;
  }

 private:
  static constexpr size_t kMostAhead = 4096;

  void ReadAhead() {
    while (!error_ && (queue_.empty() || (queue_.size() <= kMostAhead &&
                                          store_.WantsMoreAhead()))) {
      try {
        if (sorted_.AtEnd()) return;
        sorted_.ReadLine(line_);
        queue_.push_back(ParseSortedLine(line_.view()));
        store_.Announce(queue_.back().paragraphNo);
      } catch (...) {
        error_ = std::current_exception();
      }
    }
  }

  dos::DosTextReader& sorted_;
  ParagraphStore& store_;
  ShortString line_{ShortString::kMaxCapacity};
  std::deque<SortedReference> queue_;  // its front was handed out if taken_
  bool taken_ = false;
  std::exception_ptr error_;
};

void WriteKeywordRecords(const Progress& progress, const FileTable& file_table,
                         dos::DosTextReader& sorted, ParagraphStore& store,
                         dos::DosTextWriter& output) {
  sorted.SeekTo(0);
  store.SeekParagraph(1);
  ReferenceLookahead references(sorted, store);
  ShortString previous(ShortString::kMaxCapacity);
  bool first = true;
  while (const SortedReference* next = references.Next()) {
    const SortedReference& reference = *next;
    if (first || reference.keyword != previous) {
      output.WriteLine(kRecordEnd);
      progress.WriteLine();
      output.WriteLine(reference.keyword.view());
      progress.Write(reference.keyword.view());
      progress.Write(" ");
      previous = reference.keyword;
      first = false;
    }
    store.SeekParagraph(reference.paragraphNo);
    progress.Write(".");
    store.WriteParagraph(output, file_table.Entry(reference.fileIndex));
  }
  output.WriteLine(kRecordEnd);
  progress.WriteLine();
}

}  // namespace

void GenerateDatabase(RunSettings& settings, const FileTable& file_table,
                      WorkMemory& memory) {
  const Progress progress(settings.QuietMode);
  progress.WriteLine("Generating output file " + settings.OutputName.str());
  const std::string sorted_name = WorkFileName(settings, kSortedFileName);
  IndexRecordAhead index(sorted_name);
  ParagraphStore store(settings, memory);
  settings.SlowMode = !store.LoadText() || settings.SlowMode;
  if (settings.SlowMode) {
    store.UseSlowMode();
    progress.WriteLine("Switching to slow processing mode");
  }
  dos::DosTextWriter output(settings.OutputName.view(),
                            dos::DosTextWriter::Mode::kReplace);
  // A quiet run shows nothing between two writes, so a failed write found
  // one buffer late ends it just as it would have; with progress shown,
  // more of it would come before the report.
  if (!progress.Shows()) output.WriteBehind();
  dos::DosTextReader sorted(sorted_name);
  if (!index.Replay(output, progress)) {
    WriteIndexRecord(progress, sorted, output);
  }
  WriteKeywordRecords(progress, file_table, sorted, store, output);
  sorted.Close();
  store.Close();
  output.Close();
}

}  // namespace korvada
