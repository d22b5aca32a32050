#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvada::host {

// Bytes a writer's caller keeps in place, to go before byte `at` of the
// writer's own buffer.
struct KeptBytes {
  size_t at;
  std::string_view bytes;
};

// `buffer` with each of `kept` (in order of `at`) put in its place.
void Assemble(std::string_view buffer, const std::vector<KeptBytes>& kept,
              std::string& out);

}  // namespace korvada::host
