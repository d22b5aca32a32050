#pragma once

#include <cstdint>
#include <string_view>

#include "run/run_settings.h"
#include "run/work_memory.h"

namespace korvada {

// The free space of the work memory in bytes.
std::int32_t FreeMemory(const WorkMemory& memory);

// Shows "Memory left: N Bytes   " and a carriage return (unless quiet), then
// raises TooManyFilesStop when fewer than 4096 bytes are free.
void CheckMemory(const RunSettings& settings, const WorkMemory& memory);

// The orderly stop: the message with MaxAge, the work files erased,
// "Program halted.". Returns the exit status, 1. Printed also in quiet mode.
int TooManyFiles(const RunSettings& settings);

// Writes `word` (cut to 80) to the console, after a line end when the cursor
// column plus its length would pass column 75.
void ShowWord(std::string_view word);

// The 1-based column of the console cursor.
std::uint8_t CursorColumn();

}  // namespace korvada
