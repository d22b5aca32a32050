#include "database/paragraph_store.h"

#include <algorithm>
#include <cstring>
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

// ReadParagraph over the mapped lines: the same lines, the same charges,
// and no copy.
void ParagraphStore::ReadMappedParagraph(size_t& next) {
  const dos::MappedLines& lines = *mapped_;
  const std::uint32_t begin = lines.line_start(next);
  for (;;) {
    // Past the last line a read gives an empty line, which is blank.
    const std::uint32_t line_start = lines.line_start(next);
    const bool blank = next == lines.lines() || IsBlank(lines.line(next++));
    memory_.Allocate(kLineRecordBytes);  // the record after the line read
    if (blank) {
      paragraphs_.push_back(Span{begin, line_start});
      return;
    }
  }
}

void ParagraphStore::ForgetText() {
  mapped_.reset();
  std::string().swap(text_);
  std::vector<Span>().swap(paragraphs_);
  loaded_ = {};
}

bool ParagraphStore::LoadText() {
  progress_.WriteLine("Reading text into memory...");
  text_file_.emplace(WorkFileName(settings_, kTextFileName));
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
  mapped_ = text_file_->MapPlainLines(kTextLineWidth);
  if (!mapped_) text_.reserve(static_cast<size_t>(text_bytes));
  size_t next = 0;
  const auto at_end = [&] {
    return mapped_ ? next == mapped_->lines() : text_file_->AtEnd();
  };
  while (!at_end() && FreeMemory(memory_) > kMemoryReserve) {
    CheckMemory(progress_, memory_);
    memory_.Allocate(kLineRecordBytes);  // the paragraph's first line
    if (mapped_) {
      ReadMappedParagraph(next);
    } else {
      ReadParagraph();
    }
    memory_.Allocate(kParagraphRecordBytes);
  }
  loaded_ = mapped_ ? mapped_->text() : std::string_view(text_);
  const bool loaded = FreeMemory(memory_) > kMemoryReserve;
  if (loaded) {
    progress_.WriteLine();
  } else {
    memory_.Release(mark);
    ForgetText();
  }
  return loaded;
}

std::uint64_t ParagraphStore::SlowParagraphStart(std::uint32_t n) {
  if (mapped_) {
    // The text loaded (and left idle by -s) is the file itself: where its
    // paragraphs start is known without a scan.
    return n <= paragraphs_.size() ? paragraphs_[n - 1].begin
                                   : mapped_->text().size();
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
  if (!slow_mode_) {
    // The records take the spans in keyword order, all over the table: a
    // span asked for ahead is in the cache when its paragraph is written.
    if (n <= paragraphs_.size()) __builtin_prefetch(&paragraphs_[n - 1]);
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
  return slow_mode_ && (!prefetch_ || prefetch_->WantsMore());
}

void ParagraphStore::WriteSlowParagraph(dos::DosTextWriter& output) {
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

void ParagraphStore::WriteParagraph(dos::DosTextWriter& output,
                                    std::string_view file_name) {
  if (slow_mode_) {
    WriteSlowParagraph(output);
  } else if (current_ <= paragraphs_.size()) {
    const Span span = paragraphs_[current_ - 1];
    // The loaded text stays in place until the store is destroyed, after
    // the output is closed.
    output.WriteKeptLines(loaded_.substr(span.begin, span.end - span.begin));
  }
  WriteFooter(output, file_name);
}

void ParagraphStore::WriteFooter(dos::DosTextWriter& output,
                                 std::string_view file_name) {
  // Its seven pieces in one write, unless a flush falls among them.
  constexpr size_t kMostName = 64;
  if (file_name.size() <= kMostName) {
    char footer[kFooterIndent.size() + kFooterOpen.size() + kMostName +
                kFooterClose.size() + kParagraphEnd.size() +
                2 * kLineEnd.size()];
    char* end = footer;
    for (const std::string_view piece :
         {kFooterIndent, kFooterOpen, file_name, kFooterClose, kLineEnd,
          kParagraphEnd, kLineEnd}) {
      if (!piece.empty()) std::memcpy(end, piece.data(), piece.size());
      end += piece.size();
    }
    if (output.WriteAtOnce(
            std::string_view(footer, static_cast<size_t>(end - footer)))) {
      return;
    }
  }
  output.Write(kFooterIndent);
  output.Write(kFooterOpen);
  output.Write(file_name);
  output.WriteLine(kFooterClose);
  output.WriteLine(kParagraphEnd);
}

}  // namespace korvada
