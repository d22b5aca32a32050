#pragma once

#include "work/run_settings.h"

namespace korvada {

// Run before a rebuild creates its work files: the output name must be one
// the database writer can create (the same checks, so the two never
// disagree) and must not reach one of the work files, which the work text
// would overwrite and the clean-up delete while the run still ended
// normally. A refusal ends the run while creating the output name, before
// anything is written.
void CheckOutputBeforeRebuild(const RunSettings& settings);

}  // namespace korvada
