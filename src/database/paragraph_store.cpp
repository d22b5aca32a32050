#include "database/paragraph_store.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "text/short_string.h"
#include "work/memory_guard.h"
#include "work/work_files.h"

namespace korvada {

ParagraphStore::~ParagraphStore() {
  reads_.reset();  // its threads read the text
  loaded_.LetGo();
  if (held_lines_) held_lines_->LetGo();
}

bool ParagraphStore::LoadText(const TextLayout* layout) {
  progress_.WriteLine("Reading text into memory...");
  const std::string text_name = WorkFileName(settings_, kTextFileName);
  const WorkMemory::Reading reading(memory_, text_name);
  text_file_.emplace(text_name);
  const WorkMemory::Mark mark = memory_.TakeMark();
  memory_.Allocate(kParagraphRecordBytes);  // the head record
  loaded_.Load(*text_file_, layout, memory_, progress_);
  load_charge_ = memory_.used() - mark;
  const bool loaded = FreeMemory(memory_) > kMemoryReserve;
  if (loaded) {
    progress_.WriteLine();
  } else {
    memory_.Release(mark);
    loaded_.Forget();
  }
  return loaded;
}

void ParagraphStore::UseSlowMode(std::int64_t most_held) {
  // The text loaded (and left idle by -s) is the file itself: where its
  // paragraphs start is known without a scan.
  starts_.emplace(*text_file_, loaded_.IsFile() ? &loaded_.spans() : nullptr,
                  loaded_.text().size());
  if (most_held < 0 ||
      text_file_->Size() > static_cast<std::uint64_t>(most_held)) {
    reads_.emplace(WorkFileName(settings_, kTextFileName), *text_file_,
                   *starts_);
    source_ = Source::kReadFromFile;
    return;
  }
  // The text is read again, so the loaded copy goes; its charges stay.
  loaded_.DropText();
  // Plain lines, as a run writes them, are mapped afresh and written where
  // they lie, as fast mode writes them; any other file is read whole into
  // the reader and then line by line from there.
  std::optional<dos::MappedLines> lines =
      text_file_->MapPlainLines(ShortString::kMaxCapacity);
  if (lines) {
    held_lines_.emplace(std::move(*lines));
    source_ = Source::kHeldLines;
  } else {
    held_file_.emplace(*text_file_, *starts_);
    source_ = Source::kHeldFile;
  }
}

void ParagraphStore::Announce(std::uint32_t n) {
  n = std::max<std::uint32_t>(n, 1);
  switch (source_) {
    case Source::kLoaded:
    case Source::kHeldFile:
      loaded_.spans().Prefetch(n);
      return;
    case Source::kHeldLines:
      held_lines_->spans().Prefetch(n);
      return;
    case Source::kReadFromFile:
      reads_->Announce(n);
      return;
  }
}

void ParagraphStore::WriteReadParagraph(dos::DosTextWriter& output) {
  if (std::optional<ParagraphPrefetch::Paragraph> read =
          reads_->TakeAhead(current_)) {
    output.WriteKeptLines(read->lines, read->keeper);
    if (read->error) std::rethrow_exception(read->error);
    return;
  }
  reads_->ReadNow(current_,
                  [&](std::string_view line) { output.WriteLine(line); });
}

void ParagraphStore::WriteParagraph(dos::DosTextWriter& output,
                                    const Footer& footer) {
  switch (source_) {
    case Source::kLoaded:
      if (loaded_.spans().Has(current_)) {
        output.WriteKeptLines(loaded_.Paragraph(current_), loaded_.keeper());
      }
      break;
    case Source::kHeldLines:
      if (held_lines_->spans().Has(current_)) {
        output.WriteKeptLines(held_lines_->Paragraph(current_),
                              held_lines_->keeper());
      }
      break;
    case Source::kHeldFile:
      output.WriteLines(held_file_->Paragraph(current_));
      break;
    case Source::kReadFromFile:
      WriteReadParagraph(output);
      break;
  }
  WriteFooter(output, footer);
}

}  // namespace korvada
