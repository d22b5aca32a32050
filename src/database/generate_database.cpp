#include "database/generate_database.h"

#include <deque>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "database/format.h"
#include "database/index_record.h"
#include "database/index_record_ahead.h"
#include "database/paragraph_store.h"
#include "database/sorted_line.h"
#include "dos/text_file.h"
#include "text/string_ops.h"
#include "work/progress.h"
#include "work/work_files.h"

namespace korvada {

namespace {

// The record pass's references in their order. From a KEYWORDS.SRT of
// plain lines they are split where its mapping puts them; from any other
// they are read ahead of their use and copied. In slow mode each is
// announced to the store ahead, which reads their paragraphs on other
// threads. A failed read is raised where the reference would have been
// read.
class ReferenceLookahead {
 public:
  // `mapped` is `sorted`'s mapping, when it holds plain lines.
  ReferenceLookahead(dos::DosTextReader& sorted, ParagraphStore& store,
                     std::optional<dos::MappedLines> mapped)
      : sorted_(sorted), store_(store), mapped_(std::move(mapped)) {}

  // The next reference, valid until the next call; null after the last.
  const SortedFields* Next() {
    if (mapped_) {
      if (AheadCount() == 0 && !AnnounceMapped()) return nullptr;
      current_ = ahead_[first_ahead_++];
      if (first_ahead_ == ahead_.size()) {
        ahead_.clear();
        first_ahead_ = 0;
      } else if (first_ahead_ >= kLeastDropped &&
                 first_ahead_ >= AheadCount()) {
        // Those handed out go now and then, by a move of fewer left.
        ahead_.erase(
            ahead_.begin(),
            ahead_.begin() + static_cast<std::ptrdiff_t>(first_ahead_));
        first_ahead_ = 0;
      }
      while (AheadCount() < kMostAhead &&
             (AheadCount() < kLeastAhead || store_.WantsMoreAhead())) {
        if (!AnnounceMapped()) break;
      }
      return &current_;
    }
    if (taken_) queue_.pop_front();  // kept until now: no copy to hand out
    ReadAhead();
    taken_ = !queue_.empty();
    if (!taken_ && error_) std::rethrow_exception(error_);
    if (!taken_) return nullptr;
    const SortedReference& front = queue_.front();
    current_ = SortedFields{front.keyword.view(), front.dateCode.view(),
                            front.fileIndex, front.paragraphNo};
    return &current_;
  }

 private:
  static constexpr size_t kMostAhead = 4096;
  // Split ahead in any mode: as far as a look-up into memory takes.
  static constexpr size_t kLeastAhead = 16;
  static constexpr size_t kLeastDropped = 64;

  size_t AheadCount() const { return ahead_.size() - first_ahead_; }

  // Splits and announces the next line not yet announced; false after the
  // last. Each line is split once.
  bool AnnounceMapped() {
    if (announced_line_ == mapped_->lines()) return false;
    ahead_.push_back(SplitSortedLine(mapped_->line(announced_line_++)));
    store_.Announce(ahead_.back().paragraphNo);
    return true;
  }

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
  const std::optional<dos::MappedLines> mapped_;
  size_t announced_line_ = 0;  // mapped: the next to announce
  // Mapped: announced, those from first_ahead_ on not yet handed out.
  std::vector<SortedFields> ahead_;
  size_t first_ahead_ = 0;
  ShortString line_{ShortString::kMaxCapacity};
  std::deque<SortedReference> queue_;  // its front was handed out if taken_
  bool taken_ = false;
  std::exception_ptr error_;
  SortedFields current_;
};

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
  dos::DosTextWriter output(settings.OutputName,
                            dos::DosTextWriter::Mode::kReplace);
  // A quiet run shows nothing between two writes, so a failed write found
  // one buffer late ends it just as it would have; with progress shown,
  // more of it would come before the report.
  if (!progress.Shows()) output.WriteBehind();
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
