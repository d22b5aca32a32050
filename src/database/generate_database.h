#pragma once

#include "work/file_table.h"
#include "work/run_settings.h"
#include "work/text_layout.h"
#include "work/work_memory.h"

namespace korvada {

// Writes the output database from KEYWORDS.SRT and the paragraphs of
// KORVADA.TXT: the INDEX record, then one record per keyword holding every
// paragraph that mentions it. Switches SlowMode on when the text does not
// fit in the work memory. The old database is replaced only once the new
// one is complete. `layout`, if given, is where the collection wrote
// KORVADA.TXT's paragraphs.
void GenerateDatabase(RunSettings& settings, const FileTable& file_table,
                      WorkMemory& memory, const TextLayout* layout = nullptr);

}  // namespace korvada
