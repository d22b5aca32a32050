/*
 * Walks name and pattern together, returning to the last star on a mismatch.
 */
#include "dos/wildcard.h"

#include "dos/host_path.h"

namespace korvada::dos {

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  if (pattern == "*.*" || pattern == "*") return true;
  // Greedy match that backtracks only to the last star: linear in practice.
  size_t n = 0, p = 0;
  size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' ||
                EqualsIgnoringCase(name.substr(n, 1), pattern.substr(p, 1)))) {
      ++n;
      ++p;
    } else if (star != std::string_view::npos) {
      // The star takes one more character: "aab" against "*ab" fails at n = 1, p = 2 and resumes
      // at n = 1, p = 1.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Any pattern left needs characters the name no longer has.
  return p == pattern.size();
}

}  // namespace korvada::dos
