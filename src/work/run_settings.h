#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "text/short_string.h"

namespace korvada {

constexpr int kMaxNames = 10;

// The options and names of the command line. Filled once by
// ParseCommandLine; later stages only read it, except that the database
// writer may switch SlowMode on.
struct RunSettings {
  std::uint16_t NameCount = 0;
  std::uint16_t MaxAge = 30;
  bool QuietMode = false;
  bool ForceRebuild = false;
  bool SlowMode = false;
  ShortString TempPrefix{2};
  std::array<ShortString, kMaxNames> Names;
  // Upper-cased names 1 to NameCount - 1, each ending in "\".
  std::vector<std::string> SearchDirs;
  std::string OutputName;  // as typed, whole
};

}  // namespace korvada
