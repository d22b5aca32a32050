#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "text/short_string.h"

namespace korvada {

constexpr int kFileTableSize = 256;
constexpr int kFileTableWidth = 20;

// The paths of the accepted source files, numbered from 1 in the order of
// acceptance, each cut to 20 characters.
class FileTable {
 public:
  // Copy-constructed, so every entry keeps capacity 20 (assignment would
  // keep the capacity of the default entry).
  FileTable() : entries_(kFileTableSize, ShortString(kFileTableWidth)) {}

  bool IsFull() const { return count_ == kFileTableSize; }
  // Stores the next entry and returns its number; REQUIRES: !IsFull().
  std::int16_t Add(std::string_view path) {
    entries_[count_].Assign(path);
    return ++count_;
  }
  std::int16_t count() const { return count_; }
  // Entry `index`; an index outside 1..256 names an empty file.
  std::string_view Entry(int index) const {
    if (index < 1 || index > count_) return {};
    return entries_[index - 1].view();
  }

 private:
  std::vector<ShortString> entries_;
  std::int16_t count_ = 0;
};

}  // namespace korvada
