#pragma once

#include <cstdint>
#include <string>

#include "dos/date_time.h"
#include "work/file_follower.h"
#include "work/file_table.h"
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

}  // namespace korvada
