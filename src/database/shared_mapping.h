#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace korvada {

// A mapping made, shared with the writers its bytes are kept for.
template <typename Mapping>
std::shared_ptr<Mapping> Shared(std::optional<Mapping> made) {
  if (!made) return nullptr;
  return std::make_shared<Mapping>(std::move(*made));
}

// Lets a mapping go behind when its holder is the last owner; a writer
// still copying from it unmaps it once it is done.
template <typename Mapping>
void LetGoIfUnshared(const std::shared_ptr<Mapping>& mapping) {
  if (mapping && mapping.use_count() == 1) mapping->LetGo();
}

}  // namespace korvada
