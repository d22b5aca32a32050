#pragma once

#include <string_view>

#include "harvest/line_masks.h"

namespace korvada::keyword_scan {

#if defined(__SSE2__)
// 16 bytes a step, where the target has SSE2 (every x86-64 one).
size_t ClassifyLineBySse2(std::string_view line, LineMasks& masks);
#endif

}  // namespace korvada::keyword_scan
