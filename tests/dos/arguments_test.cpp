/*
 * Checks that argv turns into a list without the program name, that an argument with a space stays
 * one entry, and that counts 1 and 0 give an empty list.
 */
#include "dos/arguments.h"

#include <gtest/gtest.h>

namespace korvada::dos {
namespace {

TEST(ArgumentsFrom, KeepsEachArgumentWhole) {
  char program[] = "korvada";
  char first[] = "-d60";
  char spaced[] = "MY DIR";
  char* argv[] = {program, first, spaced, nullptr};
  EXPECT_EQ(ArgumentsFrom(3, argv), (ArgumentList{"-d60", "MY DIR"}));
  EXPECT_EQ(ArgumentsFrom(1, argv), ArgumentList{});
  EXPECT_EQ(ArgumentsFrom(0, argv), ArgumentList{});
}

}  // namespace
}  // namespace korvada::dos
