#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace korvada::fuzzing {

// A broken property aborts the process, so libFuzzer reports a crash and
// keeps the input that caused it.
inline void Check(bool holds, std::string_view property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %.*s\n",
               static_cast<int>(property.size()), property.data());
  std::abort();
}

}  // namespace korvada::fuzzing
