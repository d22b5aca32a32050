#pragma once

#include <cstdint>

#include "work/progress.h"
#include "work/run_settings.h"
#include "work/work_memory.h"

namespace korvada {

// The free space of the work memory in bytes.
std::int32_t FreeMemory(const WorkMemory& memory);

// Shows "Memory left: N Bytes   " and a carriage return as progress, then
// raises TooManyFilesStop when fewer than 4096 bytes are free.
void CheckMemory(const Progress& progress, const WorkMemory& memory);

// The orderly stop: the message with MaxAge, the work files erased,
// "Program halted.". Returns the exit status, 1. Printed also in quiet mode.
int TooManyFiles(const RunSettings& settings);

}  // namespace korvada
