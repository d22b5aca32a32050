#include "dos/wildcard.h"

#include <gtest/gtest.h>

namespace korvada::dos {
namespace {

TEST(MatchesPattern, FollowsTheDosWildcards) {
  struct Case {
    std::string_view name;
    std::string_view pattern;
    bool matches;
  };
  const Case cases[] = {
      // "*.*" and "*" match every name, also one without an extension.
      {"ARLD045.TXT", "*.*", true},
      {"README", "*.*", true},
      {".hidden", "*.*", true},
      {"a.b.c", "*.*", true},
      {"README", "*", true},
      {"x.y", "*", true},
      // '?' stands for exactly one character.
      {"TEST.EXE", "TEST.???", true},
      {"TEST.EX", "TEST.???", false},
      {"TEST.EXEC", "TEST.???", false},
      {"A", "?", true},
      {"", "?", false},
      {"AB", "?", false},
      // '*' stands for any run, also an empty one.
      {"ARLD045.TXT", "ARLD*.TXT", true},
      {"ARLD.TXT", "ARLD*.TXT", true},
      {"ARLD045.TXT", "*045*", true},
      {"ARLD045.TXT", "*.TX", false},
      {"ARLD045.TXT", "A*D*5.T*", true},
      {"ABAB", "*AB", true},
      {"ABA", "*AB", false},
      {"AAAB", "A*AB", true},
      {"ARLD", "ARLD*", true},
      {"ARLD", "ARLD**", true},
      {"README", "*.TXT", false},
      {"README", "*.", false},
      // Everything else compares case-blind.
      {"arld045.txt", "ARLD045.TXT", true},
      {"ArLd045.TxT", "arld???.*", true},
      {"ARLD045.TXT", "ARLD046.TXT", false},
      {"ARLD045.TXT", "ARLD045", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches)
        << c.name << " against " << c.pattern;
  }
}

}  // namespace
}  // namespace korvada::dos
