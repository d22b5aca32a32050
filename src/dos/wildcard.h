#pragma once

#include <string_view>

namespace korvada::dos {

// DOS wildcard match of a host name: "*.*" and "*" match every name;
// otherwise `*` matches any run of characters (also none), `?` exactly one,
// and every other character matches case-blind.
bool MatchesPattern(std::string_view name, std::string_view pattern);

}  // namespace korvada::dos
