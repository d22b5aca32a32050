#pragma once

#include "harvest/line_masks.h"

namespace korvada::keyword_scan {

// 32 bytes a step, on an x86-64 CPU that has AVX2; null on any other.
ClassifyLine Avx2ClassifyLine();

}  // namespace korvada::keyword_scan
