#include "database/paragraph_store.h"

#include <algorithm>

#include "database/format.h"
#include "text/string_ops.h"
#include "work/memory_guard.h"
#include "work/work_files.h"

namespace korvada {

namespace {
constexpr int kTextLineWidth = 80;
}  // namespace

ParagraphStore::ParagraphStore(const RunSettings& settings, WorkMemory& memory)
    : settings_(settings), progress_(settings.QuietMode), memory_(memory) {
  paragraph_starts_.push_back(0);
}

void ParagraphStore::ReadParagraph(ShortString& line) {
  do {
    text_file_->ReadLine(line);
    memory_.Allocate(kLineRecordBytes);  // the record after the line read
    text_.append(line.view());
    line_starts_.push_back(static_cast<std::uint32_t>(text_.size()));
  } while (!IsBlank(line.view()));
}

void ParagraphStore::ForgetText() {
  std::string().swap(text_);
  std::vector<std::uint32_t>().swap(line_starts_);
  std::vector<std::uint32_t>().swap(first_lines_);
}

bool ParagraphStore::LoadText() {
  progress_.WriteLine("Reading text into memory...");
  text_file_.emplace(WorkFileName(settings_, kTextFileName));
  const WorkMemory::Mark mark = memory_.TakeMark();
  memory_.Allocate(kParagraphRecordBytes);  // the head record
  line_starts_.assign(1, 0);
  first_lines_.assign(1, 0);
  ShortString line(kTextLineWidth);
  while (!text_file_->AtEnd() && FreeMemory(memory_) > kMemoryReserve) {
    CheckMemory(progress_, memory_);
    memory_.Allocate(kLineRecordBytes);  // the paragraph's first line
    ReadParagraph(line);
    memory_.Allocate(kParagraphRecordBytes);
    first_lines_.push_back(static_cast<std::uint32_t>(line_starts_.size() - 1));
  }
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
  if (n <= paragraph_starts_.size()) return paragraph_starts_[n - 1];
  if (end_offset_) return *end_offset_;
  // Each byte of the file is scanned once over the whole run.
  text_file_->SeekTo(paragraph_starts_.back());
  ShortString line(ShortString::kMaxCapacity);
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
    text_file_->SeekTo(SlowParagraphStart(n));
    return;
  }
  const std::uint32_t after_last =
      static_cast<std::uint32_t>(first_lines_.size());
  current_ = std::min(n, after_last);
}

void ParagraphStore::WriteParagraph(dos::DosTextWriter& output,
                                    std::string_view file_name) {
  if (slow_mode_) {
    ShortString line(ShortString::kMaxCapacity);
    while (!text_file_->AtEnd()) {
      text_file_->ReadLine(line);
      if (IsBlank(line.view())) break;
      output.WriteLine(line.view());
    }
  } else if (current_ < first_lines_.size()) {
    // Every line but the closing blank one.
    const std::uint32_t first = first_lines_[current_ - 1];
    const std::uint32_t closing = first_lines_[current_] - 1;
    for (std::uint32_t i = first; i < closing; ++i) {
      output.WriteLine(std::string_view(text_).substr(
          line_starts_[i], line_starts_[i + 1] - line_starts_[i]));
    }
  }
  output.Write(kFooterIndent);
  output.Write(kFooterOpen);
  output.Write(file_name);
  output.WriteLine(kFooterClose);
  output.WriteLine(kParagraphEnd);
}

}  // namespace korvada
