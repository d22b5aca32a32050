#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/paragraph_prefetch.h"
#include "dos/text_file.h"
#include "work/progress.h"
#include "work/run_settings.h"
#include "work/text_layout.h"
#include "work/work_memory.h"

namespace korvada {

// What follows each paragraph written for a file: the indent, the file's
// name in brackets and "--", each line ended by CR LF, as one piece.
struct Footer {
  std::string bytes;
  std::string_view name;  // kept by the caller
};
Footer MakeFooter(std::string_view file_name);

// The paragraphs of KORVADA.TXT, numbered from 1; each ends with its closing
// blank line. Fast mode holds the text in memory and finds a paragraph by
// index; slow mode keeps only where each paragraph starts in the file, found
// as far as the references have asked for.
class ParagraphStore {
 public:
  // Where a paragraph's lines lie in a text.
  struct Span {
    std::uint32_t begin;
    std::uint32_t end;
  };

  ParagraphStore(const RunSettings& settings, WorkMemory& memory);
  // Lets its mappings of the text go behind: the run is done with them.
  ~ParagraphStore();
  ParagraphStore(const ParagraphStore&) = delete;
  ParagraphStore& operator=(const ParagraphStore&) = delete;

  // Opens KORVADA.TXT and loads it, charging one ParagraphRecord per
  // paragraph (plus the head) and one LineRecord per line plus one per
  // paragraph. True when the whole text was loaded and more than 4096 bytes
  // are still free; otherwise the loaded part is released. A `layout` of
  // the file as it is now gives its paragraphs without a look for them.
  bool LoadText(const TextLayout* layout = nullptr);
  // From now on every paragraph is read from the file. A file of at most
  // `most_held` bytes is read once, whole, in large reads, and each
  // paragraph is then read from that copy; a larger one is read paragraph
  // by paragraph, ahead on other threads.
  void UseSlowMode(std::int64_t most_held);
  // What LoadText charged at most: as much text may be held in slow mode
  // as the loaded text would have cost, its release notwithstanding.
  std::int64_t LoadCharge() const { return load_charge_; }
  // Makes paragraph n current; 0 means paragraph 1, a number beyond the
  // last paragraph means one with no lines.
  void SeekParagraph(std::uint32_t n);
  // Writes the current paragraph without its closing blank line, the footer
  // naming `file_name` and "--".
  void WriteParagraph(dos::DosTextWriter& output, std::string_view file_name);
  // The same with the footer made beforehand, as a run makes it once per
  // file.
  void WriteParagraph(dos::DosTextWriter& output, const Footer& footer);
  // Names, in order, the paragraphs that coming WriteParagraph calls will
  // write, so that slow mode can read them ahead on other threads (and
  // fast mode have their places at hand). A write of a paragraph not
  // announced reads it there and then.
  void Announce(std::uint32_t n);
  // True while slow mode would read more paragraphs ahead; never in fast
  // mode, which has nothing to read.
  bool WantsMoreAhead() const;
  void Close() {
    prefetch_.reset();
    announced_.clear();
    if (text_file_) text_file_->Close();
  }
  // See DosTextReader::CheckUnchanged.
  void CheckUnchanged() const {
    if (text_file_) text_file_->CheckUnchanged();
  }

 private:
  void ReadParagraph();
  void ReadMappedParagraph(size_t& next);
  void ForgetText();
  // Slow mode: the file offset where paragraph `n` (at least 1) starts, or
  // the end of the file when it has fewer paragraphs.
  std::uint64_t SlowParagraphStart(std::uint32_t n);
  // Slow mode: where paragraph `n` starts and how many bytes it spans.
  std::pair<std::uint64_t, std::uint64_t> SlowParagraphRange(std::uint32_t n);
  void WriteSlowParagraph(dos::DosTextWriter& output);
  void WriteFooter(dos::DosTextWriter& output, const Footer& footer);

  const RunSettings& settings_;
  const Progress progress_;
  WorkMemory& memory_;
  std::optional<dos::DosTextReader> text_file_;
  bool slow_mode_ = false;
  std::int64_t load_charge_ = 0;

  // Fast mode: the loaded text, the mapped file or its copy in text_, and
  // where each paragraph's lines lie in it: each line with its CR LF, the
  // closing blank line left out, so that a paragraph is one write.
  // Paragraph p is paragraphs_[p - 1]; a number past the last one stands
  // for the record that holds no paragraph.
  std::optional<dos::MappedLines> mapped_;
  std::optional<host::MappedFile> laid_out_;  // the file, with `layout`
  std::string text_;
  std::string_view loaded_;
  std::vector<Span> paragraphs_;
  std::uint32_t current_ = 1;

  // Slow mode: the spans of a text that was the mapped file itself are
  // where its paragraphs lie in the file, which is text_end_ bytes long.
  bool spans_in_file_ = false;
  std::uint64_t text_end_ = 0;
  // Slow mode, a file read whole: its plain lines mapped, and where its
  // paragraphs lie in them; or any other file held by text_file_.
  std::optional<dos::MappedLines> held_lines_;
  std::vector<Span> held_paragraphs_;
  bool held_whole_ = false;
  std::string held_paragraph_;
  // Slow mode: paragraph_starts_[p - 1] is where paragraph p starts.
  std::vector<std::uint64_t> paragraph_starts_;
  std::optional<std::uint64_t> end_offset_;
  std::uint32_t slow_current_ = 1;
  // Slow mode: the paragraphs announced and not yet written, and the
  // workers that read them.
  std::deque<std::uint32_t> announced_;
  std::unique_ptr<ParagraphPrefetch> prefetch_;
};

}  // namespace korvada
