#pragma once

#include <string>
#include <vector>

namespace korvada::dos {

// The program's arguments, argv[1..argc-1] exactly as the host gives them;
// an argument passed with a blank in it stays one argument.
using ArgumentList = std::vector<std::string>;

inline ArgumentList ArgumentsFrom(int argc, char** argv) {
  return ArgumentList(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
}

}  // namespace korvada::dos
