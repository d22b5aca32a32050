#include "database/paragraph_store.h"

#include <algorithm>
#include <initializer_list>

#include "database/format.h"
#include "text/string_ops.h"
#include "work/memory_guard.h"
#include "work/work_files.h"

namespace korvada {

namespace {
constexpr size_t kTextLineWidth = 80;
constexpr size_t kSlowLineWidth = ShortString::kMaxCapacity;
constexpr std::string_view kLineEnd = "\r\n";
// Slow mode's reads ahead: each thread's host calls overlap the others'.
constexpr int kPrefetchThreads = 6;
// The smallest charge of one paragraph: its record, a line and the
// LineRecord after its closing blank line.
constexpr std::int64_t kLeastParagraphCharge =
    kParagraphRecordBytes + 2 * kLineRecordBytes;
}  // namespace

ParagraphStore::ParagraphStore(const RunSettings& settings, WorkMemory& memory)
    : settings_(settings), progress_(settings.QuietMode), memory_(memory) {
  paragraph_starts_.push_back(0);
}

ParagraphStore::~ParagraphStore() {
  prefetch_.reset();  // its threads read the mapped text
  if (mapped_) mapped_->LetGo();
  if (laid_out_) laid_out_->LetGo();
  if (held_lines_) held_lines_->LetGo();
}

void ParagraphStore::ReadParagraph() {
  const auto begin = static_cast<std::uint32_t>(text_.size());
  for (;;) {
    const size_t line_start = text_.size();
    text_file_->AppendLine(text_, kTextLineWidth);
    memory_.Allocate(kLineRecordBytes);  // the record after the line read
    if (IsBlank(std::string_view(text_).substr(line_start))) {
      text_.resize(line_start);  // the closing blank line is never written
      break;
    }
    text_ += kLineEnd;
  }
  paragraphs_.push_back(Span{begin, static_cast<std::uint32_t>(text_.size())});
}

namespace {

// The paragraph of plain `lines` that starts at line `next`: its lines
// without the closing blank one, whose end `next` is moved past. Calls
// `line_read()` for each line read, the blank one too.
template <typename LineRead>
ParagraphStore::Span NextParagraph(const dos::MappedLines& lines, size_t& next,
                                   LineRead line_read) {
  const std::uint32_t begin = lines.line_start(next);
  for (;;) {
    // Past the last line a read gives an empty line, which is blank.
    const std::uint32_t line_start = lines.line_start(next);
    const bool blank = next == lines.lines() || IsBlank(lines.line(next++));
    line_read();
    if (blank) return ParagraphStore::Span{begin, line_start};
  }
}

}  // namespace

// ReadParagraph over the mapped lines: the same lines, the same charges,
// and no copy.
void ParagraphStore::ReadMappedParagraph(size_t& next) {
  paragraphs_.push_back(NextParagraph(*mapped_, next, [&] {
    memory_.Allocate(kLineRecordBytes);  // the record after the line read
  }));
}

void ParagraphStore::ForgetText() {
  mapped_.reset();
  laid_out_.reset();
  std::string().swap(text_);
  std::vector<Span>().swap(paragraphs_);
  loaded_ = {};
}

bool ParagraphStore::LoadText(const TextLayout* layout) {
  progress_.WriteLine("Reading text into memory...");
  const std::string text_name = WorkFileName(settings_, kTextFileName);
  const WorkMemory::Reading reading(memory_, text_name);
  text_file_.emplace(text_name);
  const WorkMemory::Mark mark = memory_.TakeMark();
  memory_.Allocate(kParagraphRecordBytes);  // the head record
  // What fits the charges is at most the free memory, so a larger file
  // asks for no more room than that; pages not written to are never
  // touched.
  const std::uint64_t free_bytes = static_cast<std::uint64_t>(
      std::max<std::int32_t>(FreeMemory(memory_), 0));
  const std::uint64_t text_bytes = std::min(text_file_->Size(), free_bytes);
  paragraphs_.reserve(static_cast<size_t>(
      std::min(text_bytes, free_bytes / kLeastParagraphCharge)));
  // A file this run wrote holds plain lines: they are used where the
  // mapping puts them, which took half the time of reading them into a
  // copy. Any other is read and copied, sized once from the file: grown
  // by doubling, the text held its old block and the new one at once.
  // The file the collection just wrote, unchanged since, needs no look for
  // its lines: the same charges come from where they were written.
  if (layout != nullptr && layout->written == text_file_->Version()) {
    laid_out_ = text_file_->MapWhole();
  }
  if (!laid_out_) mapped_ = text_file_->MapPlainLines(kTextLineWidth);
  if (!laid_out_ && !mapped_) text_.reserve(static_cast<size_t>(text_bytes));
  size_t next = 0;
  const auto at_end = [&] {
    if (laid_out_) return next == layout->paragraphs.size();
    return mapped_ ? next == mapped_->lines() : text_file_->AtEnd();
  };
  while (!at_end() && FreeMemory(memory_) > kMemoryReserve) {
    CheckMemory(progress_, memory_);
    memory_.Allocate(kLineRecordBytes);  // the paragraph's first line
    if (laid_out_) {
      // The record after each line, charged at once: one that did not fit
      // would end the run at this paragraph as the whole charge does.
      const TextLayout::Paragraph& paragraph = layout->paragraphs[next++];
      memory_.Allocate(kLineRecordBytes * paragraph.lines);
      paragraphs_.push_back(Span{paragraph.begin, paragraph.end});
    } else if (mapped_) {
      ReadMappedParagraph(next);
    } else {
      ReadParagraph();
    }
    memory_.Allocate(kParagraphRecordBytes);
  }
  loaded_ = laid_out_ ? laid_out_->text()
            : mapped_ ? mapped_->text()
                      : std::string_view(text_);
  load_charge_ = memory_.used() - mark;
  const bool loaded = FreeMemory(memory_) > kMemoryReserve;
  if (loaded) {
    progress_.WriteLine();
  } else {
    memory_.Release(mark);
    ForgetText();
  }
  return loaded;
}

void ParagraphStore::UseSlowMode(std::int64_t most_held) {
  slow_mode_ = true;
  if (mapped_ || laid_out_) {
    // The text loaded (and left idle by -s) is the file itself: where its
    // paragraphs start is known without a scan.
    spans_in_file_ = true;
    text_end_ = loaded_.size();
  }
  if (most_held < 0 ||
      text_file_->Size() > static_cast<std::uint64_t>(most_held)) {
    return;
  }
  // The text is read again, so the loaded copy goes; its charges stay.
  mapped_.reset();
  laid_out_.reset();
  std::string().swap(text_);
  loaded_ = {};
  // Plain lines, as a run writes them, are mapped afresh and written where
  // they lie, as fast mode writes them; any other file is read whole into
  // the reader and then line by line from there.
  held_lines_ = text_file_->MapPlainLines(kSlowLineWidth);
  if (!held_lines_) {
    text_file_->HoldWhole();
    held_whole_ = true;
    return;
  }
  for (size_t next = 0; next < held_lines_->lines();) {
    held_paragraphs_.push_back(NextParagraph(*held_lines_, next, [] {}));
  }
}

std::uint64_t ParagraphStore::SlowParagraphStart(std::uint32_t n) {
  if (spans_in_file_) {
    return n <= paragraphs_.size() ? paragraphs_[n - 1].begin : text_end_;
  }
  if (n <= paragraph_starts_.size()) return paragraph_starts_[n - 1];
  if (end_offset_) return *end_offset_;
  // Each byte of the file is scanned once over the whole run.
  text_file_->SeekTo(paragraph_starts_.back());
  ShortString line(kSlowLineWidth);
  while (paragraph_starts_.size() < n && !text_file_->AtEnd()) {
    text_file_->ReadLine(line);
    if (IsBlank(line.view())) paragraph_starts_.push_back(text_file_->Offset());
  }
  if (paragraph_starts_.size() < n) {
    end_offset_ = text_file_->Offset();
    return *end_offset_;
  }
  return paragraph_starts_[n - 1];
}

void ParagraphStore::SeekParagraph(std::uint32_t n) {
  n = std::max<std::uint32_t>(n, 1);
  if (slow_mode_) {
    slow_current_ = n;
    return;
  }
  const std::uint32_t after_last =
      static_cast<std::uint32_t>(paragraphs_.size() + 1);
  current_ = std::min(n, after_last);
}

std::pair<std::uint64_t, std::uint64_t> ParagraphStore::SlowParagraphRange(
    std::uint32_t n) {
  // The next paragraph's start bounds the read: one read of just this
  // paragraph, where a seek and a read of a whole block cost twice as much.
  const std::uint64_t start = SlowParagraphStart(n);
  return {start, SlowParagraphStart(n + 1) - start};
}

void ParagraphStore::Announce(std::uint32_t n) {
  n = std::max<std::uint32_t>(n, 1);
  if (!slow_mode_ || held_lines_ || held_whole_) {
    // The records take the spans in keyword order, all over the table: a
    // span asked for ahead is in the cache when its paragraph is written.
    const std::vector<Span>& spans =
        held_lines_ ? held_paragraphs_ : paragraphs_;
    if (n <= spans.size()) __builtin_prefetch(&spans[n - 1]);
    return;
  }
  const auto [start, size] = SlowParagraphRange(n);
  if (!prefetch_) {
    prefetch_ = std::make_unique<ParagraphPrefetch>(
        WorkFileName(settings_, kTextFileName), kPrefetchThreads);
  }
  prefetch_->Announce(start, size);
  announced_.push_back(n);
}

bool ParagraphStore::WantsMoreAhead() const {
  return slow_mode_ && !held_lines_ && !held_whole_ &&
         (!prefetch_ || prefetch_->WantsMore());
}

void ParagraphStore::WriteSlowParagraph(dos::DosTextWriter& output) {
  if (held_lines_) {
    if (slow_current_ <= held_paragraphs_.size()) {
      const Span span = held_paragraphs_[slow_current_ - 1];
      output.WriteKeptLines(
          held_lines_->text().substr(span.begin, span.end - span.begin));
    }
    return;
  }
  if (held_whole_) {
    const auto [start, size] = SlowParagraphRange(slow_current_);
    held_paragraph_.clear();
    AppendSlowParagraph(*text_file_, start, size, held_paragraph_);
    output.WriteLines(held_paragraph_);
    return;
  }
  if (!announced_.empty() && announced_.front() == slow_current_) {
    announced_.pop_front();
    const ParagraphPrefetch::Paragraph read = prefetch_->TakeNext();
    if (!read.left_to_caller) {
      output.WriteKeptLines(read.lines, read.keeper);
      if (read.error) std::rethrow_exception(read.error);
      return;
    }
  }
  const auto [start, size] = SlowParagraphRange(slow_current_);
  ReadSlowParagraph(*text_file_, start, size,
                    [&](std::string_view line) { output.WriteLine(line); });
}

Footer MakeFooter(std::string_view file_name) {
  Footer footer;
  footer.name = file_name;
  for (const std::string_view piece :
       {kFooterIndent, kFooterOpen, file_name, kFooterClose, kLineEnd,
        kParagraphEnd, kLineEnd}) {
    footer.bytes += piece;
  }
  return footer;
}

void ParagraphStore::WriteParagraph(dos::DosTextWriter& output,
                                    std::string_view file_name) {
  WriteParagraph(output, MakeFooter(file_name));
}

void ParagraphStore::WriteParagraph(dos::DosTextWriter& output,
                                    const Footer& footer) {
  if (slow_mode_) {
    WriteSlowParagraph(output);
  } else if (current_ <= paragraphs_.size()) {
    const Span span = paragraphs_[current_ - 1];
    // The loaded text stays in place until the store is destroyed, after
    // the output is closed.
    output.WriteKeptLines(loaded_.substr(span.begin, span.end - span.begin));
  }
  WriteFooter(output, footer);
}

void ParagraphStore::WriteFooter(dos::DosTextWriter& output,
                                 const Footer& footer) {
  // Its seven pieces in one write, unless a flush falls among them.
  if (output.WriteAtOnce(footer.bytes)) return;
  output.Write(kFooterIndent);
  output.Write(kFooterOpen);
  output.Write(footer.name);
  output.WriteLine(kFooterClose);
  output.WriteLine(kParagraphEnd);
}

}  // namespace korvada
