#pragma once

#include <string_view>

#include "harvest/line_masks.h"

namespace korvada::keyword_scan {

// A table look-up per byte, on any machine.
size_t ClassifyLineByTable(std::string_view line, LineMasks& masks);

}  // namespace korvada::keyword_scan
