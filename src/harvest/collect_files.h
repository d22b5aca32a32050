#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos/date_time.h"
#include "dos/dir_search.h"
#include "dos/text_file.h"
#include "host/file_identity.h"
#include "work/file_follower.h"
#include "work/file_table.h"
#include "work/progress.h"
#include "work/run_settings.h"
#include "work/text_layout.h"
#include "work/work_memory.h"

namespace korvada {

// The approximate age in days, 365 × year + 30 × month + day of today minus
// that of the file, every step taken modulo 65536.
std::uint16_t ApproximateAge(const dos::DosDate& today,
                             const dos::DosDate& file);

// The three date-code characters of a file dated `date`.
std::string DateCode(const dos::DosDate& date);

// Reads every accepted file of the search directories once: its lines go to
// KORVADA.TXT, one reference line per keyword occurrence to KEYWORDS.TXT,
// and its path (cut to 20) to `file_table`. A 257th accepted file raises
// TooManyFilesStop. Given `layout`, follows where KORVADA.TXT's paragraphs
// are written. Given `keywords_follower`, hands it KEYWORDS.TXT as it is
// written, when nothing is shown meanwhile.
void CollectFiles(const RunSettings& settings, FileTable& file_table,
                  WorkMemory& memory, TextLayout* layout = nullptr,
                  FileFollower* keywords_follower = nullptr);

// The state one accepted file is processed with.
struct CollectionState {
  const Progress& progress;
  WorkMemory& memory;
  dos::DosTextWriter& text;
  dos::DosTextWriter& keywords;
  std::int16_t FileIndex = 0;
  // The paragraph of KORVADA.TXT being written; 32 bits so that long texts
  // keep their numbers.
  std::uint32_t ParagraphNo = 1;
  // The text of the file being processed, its lines with their CR LF; kept
  // across files so that its capacity is allocated once.
  std::string file_text{};
  // What follows the keyword in the file's KEYWORDS.TXT lines of paragraph
  // ReferenceParagraph: the reference tail, the number and CR LF; made
  // once for all the keywords of a paragraph.
  std::string reference_end{};
  std::uint32_t ReferenceParagraph = 0;
  bool reference_end_made = false;
  // Where KORVADA.TXT's paragraphs go, if followed, and how much of it is
  // written.
  TextLayout* layout = nullptr;
  std::uint64_t text_written = 0;
};

// Copies one accepted file, as its search listed it, and records its
// keywords; `date` gives the date code. One of `passed_over` when opened
// holds nothing. Leaves ParagraphNo at the paragraph of the file's last line.
void ProcessFile(CollectionState& state, const dos::ListedFile& file,
                 const dos::DosDate& date,
                 const std::vector<host::FileIdentity>& passed_over);

}  // namespace korvada
