#pragma once

#include <cstdint>

#include "dos/arguments.h"
#include "work/run_settings.h"

namespace korvada {

// True when the output file exists and no ordinary file of any search
// directory has a later stamp (unsigned comparison; an equal stamp keeps
// the output current). The run's own files do not count.
bool OutputIsCurrent(const RunSettings& settings);

// The whole run: command line, banner, up-to-date test, the stages and the
// closing messages. Returns the exit status of every end it controls itself;
// a failed operation leaves it as a dos::RunTimeError.
int RunProgram(const dos::ArgumentList& arguments,
               std::int64_t work_memory_bytes);

// RunProgram behind the run-time error path: the console is flushed, the
// report printed, and the error number returned as the exit status.
int RunMain(const dos::ArgumentList& arguments, std::int64_t work_memory_bytes);

}  // namespace korvada
