#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "database/footer.h"
#include "database/held_file.h"
#include "database/held_lines.h"
#include "database/loaded_text.h"
#include "database/paragraph_reads.h"
#include "database/paragraph_starts.h"
#include "dos/text_reader.h"
#include "dos/text_writer.h"
#include "work/progress.h"
#include "work/run_settings.h"
#include "work/text_layout.h"
#include "work/work_memory.h"

namespace korvada {

// The paragraphs of KORVADA.TXT, numbered from 1; each ends with its closing
// blank line. Fast mode holds the text in memory and finds a paragraph by
// index; slow mode reads each from the file, or from the file held whole
// when it is small. The store chooses the source; each source is a piece
// of its own.
class ParagraphStore {
 public:
  ParagraphStore(const RunSettings& settings, WorkMemory& memory)
      : settings_(settings), progress_(settings.QuietMode), memory_(memory) {}
  // Lets its mappings of the text go behind, those no writer still holds:
  // the run is done with them.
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
  void SeekParagraph(std::uint32_t n) { current_ = n == 0 ? 1 : n; }
  // Writes the current paragraph without its closing blank line, then
  // `footer`, made once per file. The output holds what it keeps of the
  // store's text for as long as it needs it.
  void WriteParagraph(dos::DosTextWriter& output, const Footer& footer);
  // Names, in order, the paragraphs that coming WriteParagraph calls will
  // write, so that slow mode can read them ahead on other threads (and
  // fast mode have their places at hand). A write of a paragraph not
  // announced reads it there and then.
  void Announce(std::uint32_t n);
  // True while slow mode would read more paragraphs ahead; never in fast
  // mode, which has nothing to read.
  bool WantsMoreAhead() const {
    return source_ == Source::kReadFromFile && reads_->WantsMore();
  }
  void Close() {
    if (reads_) reads_->Close();
    if (text_file_) text_file_->Close();
  }
  // See DosTextReader::CheckUnchanged.
  void CheckUnchanged() const {
    if (text_file_) text_file_->CheckUnchanged();
  }

 private:
  // Where the paragraphs come from.
  enum class Source { kLoaded, kHeldLines, kHeldFile, kReadFromFile };

  void WriteReadParagraph(dos::DosTextWriter& output);

  const RunSettings& settings_;
  const Progress progress_;
  WorkMemory& memory_;
  std::optional<dos::DosTextReader> text_file_;
  std::int64_t load_charge_ = 0;
  Source source_ = Source::kLoaded;
  std::uint32_t current_ = 1;

  LoadedText loaded_;
  // Slow mode: where the paragraphs start, and the source chosen.
  std::optional<ParagraphStarts> starts_;
  std::optional<HeldLines> held_lines_;
  std::optional<HeldFile> held_file_;
  std::optional<ParagraphReads> reads_;
};

}  // namespace korvada
