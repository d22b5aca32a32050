#pragma once

#include <string>
#include <string_view>

#include "dos/dir_search.h"

namespace korvada::testing {

// The existing entry `dos_name` (any kind) as a search of its directory
// lists it, to be opened as collection opens it; its DOS name is the
// directory part of `dos_name` and the listed host name. Empty when the
// search finds no such entry.
inline dos::ListedFile ListedFileNamed(std::string_view dos_name) {
  dos::DirectorySearch search;
  if (search.FindFirst(dos_name, dos::kAnyEntry) != dos::DosError::kNone) {
    return {};
  }
  const size_t split = dos_name.find_last_of("\\/:");
  const std::string_view dir =
      split == std::string_view::npos ? "" : dos_name.substr(0, split + 1);
  return search.Listed(std::string(dir) + search.entry().name);
}

}  // namespace korvada::testing
