#pragma once

#include "host/fault_seam.h"

namespace korvada::testing {

// Disarms the fault seam when the scope ends, also when an assertion ends
// the test early.
struct DisarmAtEnd {
  DisarmAtEnd() = default;
  DisarmAtEnd(const DisarmAtEnd&) = delete;
  DisarmAtEnd& operator=(const DisarmAtEnd&) = delete;
  ~DisarmAtEnd() { host::DisarmFault(); }
};

}  // namespace korvada::testing
