#include "database/loaded_text.h"

#include <algorithm>

#include "database/shared_mapping.h"
#include "text/string_ops.h"
#include "work/memory_guard.h"

namespace korvada {

namespace {

constexpr size_t kTextLineWidth = 80;
// The smallest charge of one paragraph: its record, a line and the
// LineRecord after its closing blank line.
constexpr std::int64_t kLeastParagraphCharge =
    kParagraphRecordBytes + 2 * kLineRecordBytes;

// The paragraphs as the collection followed them: the same charges come
// from where they were written, with no look for their lines.
class LaidOutParagraphs {
 public:
  explicit LaidOutParagraphs(const TextLayout& layout) : layout_(layout) {}
  bool AtEnd() const { return next_ == layout_.paragraphs.size(); }
  ParagraphSpans::Span Next(WorkMemory& memory) {
    // The record after each line, charged at once: one that did not fit
    // would end the run at this paragraph as the whole charge does.
    const TextLayout::Paragraph& paragraph = layout_.paragraphs[next_++];
    memory.Allocate(kLineRecordBytes * paragraph.lines);
    return {paragraph.begin, paragraph.end};
  }

 private:
  const TextLayout& layout_;
  size_t next_ = 0;
};

// The paragraphs of the mapped plain lines, found as the copy finds them:
// the same lines, the same charges, and no copy.
class MappedParagraphs {
 public:
  explicit MappedParagraphs(const dos::MappedLines& lines) : lines_(lines) {}
  bool AtEnd() const { return next_ == lines_.lines(); }
  ParagraphSpans::Span Next(WorkMemory& memory) {
    return NextPlainParagraph(lines_, next_, [&] {
      memory.Allocate(kLineRecordBytes);  // the record after the line read
    });
  }

 private:
  const dos::MappedLines& lines_;
  size_t next_ = 0;
};

// The paragraphs read line by line and copied into `text`.
class CopiedParagraphs {
 public:
  CopiedParagraphs(dos::DosTextReader& file, std::string& text)
      : file_(file), text_(text) {}
  bool AtEnd() const { return file_.AtEnd(); }
  ParagraphSpans::Span Next(WorkMemory& memory) {
    const auto begin = static_cast<std::uint32_t>(text_.size());
    for (;;) {
      const size_t line_start = text_.size();
      file_.AppendLine(text_, kTextLineWidth);
      memory.Allocate(kLineRecordBytes);  // the record after the line read
      if (IsBlank(std::string_view(text_).substr(line_start))) {
        text_.resize(line_start);  // the closing blank line is never written
        break;
      }
      text_ += "\r\n";
    }
    return {begin, static_cast<std::uint32_t>(text_.size())};
  }

 private:
  dos::DosTextReader& file_;
  std::string& text_;
};

template <typename Source>
void LoadParagraphs(Source source, WorkMemory& memory, const Progress& progress,
                    ParagraphSpans& spans) {
  while (!source.AtEnd() && FreeMemory(memory) > kMemoryReserve) {
    CheckMemory(progress, memory);
    memory.Allocate(kLineRecordBytes);  // the paragraph's first line
    spans.Add(source.Next(memory));
    memory.Allocate(kParagraphRecordBytes);
  }
}

}  // namespace

void LoadedText::Load(dos::DosTextReader& file, const TextLayout* layout,
                      WorkMemory& memory, const Progress& progress) {
  // What fits the charges is at most the free memory, so a larger file
  // asks for no more room than that; pages not written to are never
  // touched.
  const std::uint64_t free_bytes =
      static_cast<std::uint64_t>(std::max<std::int32_t>(FreeMemory(memory), 0));
  const std::uint64_t text_bytes = std::min(file.Size(), free_bytes);
  spans_.Reserve(static_cast<size_t>(
      std::min(text_bytes, free_bytes / kLeastParagraphCharge)));
  // The file the collection just wrote, unchanged since, needs no look for
  // its lines.
  if (layout != nullptr && layout->written == file.Version()) {
    laid_out_ = Shared(file.MapWhole());
  }
  if (laid_out_) {
    LoadParagraphs(LaidOutParagraphs(*layout), memory, progress, spans_);
    text_ = laid_out_->text();
    keeper_ = laid_out_;
    return;
  }
  // A file this run wrote holds plain lines: they are used where the
  // mapping puts them, which took half the time of reading them into a
  // copy.
  mapped_ = Shared(file.MapPlainLines(kTextLineWidth));
  if (mapped_) {
    LoadParagraphs(MappedParagraphs(*mapped_), memory, progress, spans_);
    text_ = mapped_->text();
    keeper_ = mapped_;
    return;
  }
  // Any other is read and copied, sized once from the file: grown by
  // doubling, the text held its old block and the new one at once.
  copied_ = std::make_shared<std::string>();
  copied_->reserve(static_cast<size_t>(text_bytes));
  LoadParagraphs(CopiedParagraphs(file, *copied_), memory, progress, spans_);
  text_ = *copied_;
  keeper_ = copied_;
}

void LoadedText::Forget() {
  DropText();
  spans_.Clear();
}

void LoadedText::DropText() {
  keeper_.reset();
  mapped_.reset();
  laid_out_.reset();
  copied_.reset();
  text_ = {};
}

void LoadedText::LetGo() {
  keeper_.reset();  // one of the mappings below
  LetGoIfUnshared(mapped_);
  LetGoIfUnshared(laid_out_);
}

}  // namespace korvada
