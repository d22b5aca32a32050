/*
 * Checks how progress text reaches the console: Progress passes its pieces on or drops them by its
 * quiet flag, ShowWord starts a new line before a word that would run too far, and CursorColumn
 * gives the column, counted from 1.
 */
#include "work/progress.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/console.h"
#include "test_support.h"

namespace korvada {
namespace {

using testing::ConsoleCapture;

TEST(Progress, QuietModeDropsEveryPiece) {
  for (const bool quiet : {false, true}) {
    ConsoleCapture console;
    const Progress progress(quiet);
    progress.Write("Memory left: 1 Bytes   \r");
    progress.WriteLine("Copying");
    progress.Word("Q1AB");
    progress.WriteLine();
    EXPECT_EQ(console.text(),
              quiet ? "" : "Memory left: 1 Bytes   \rCopying\nQ1AB\n")
        << quiet;
  }
}

TEST(ShowWord, WrapsWhenTheWordWouldPassColumn75) {
  struct Case {
    int column;
    std::string word;
    bool wraps;
  };
  const std::string long_word = std::string(80, 'L') + "TAIL";
  // A word wraps when column plus length exceeds 75: 70 + 6 = 76 wraps, 69 + 6 = 75 does not. An
  // empty word follows the same rule, so it wraps at column 80.
  const Case cases[] = {
      {70, "ABCDEF", true},
      {69, "ABCDEF", false},
      {75, "A", true},
      {74, "A", false},
      {1, std::string(74, 'W'), false},
      {1, std::string(75, 'W'), true},
      {1, long_word, true},
      {80, "", true},
      {40, long_word, true},
      {1, "", false},
  };
  for (const Case& c : cases) {
    ConsoleCapture console;
    const std::string lead(static_cast<size_t>(c.column - 1), '.');
    dos::Console().Write(lead);
    ASSERT_EQ(CursorColumn(), c.column);
    ShowWord(c.word);
    // At most 80 characters are shown, which cuts the TAIL off the long word.
    const std::string shown = c.word.substr(0, 80);
    EXPECT_EQ(console.text(), lead + (c.wraps ? "\n" : "") + shown)
        << c.column << " " << c.word;
  }
}

TEST(CursorColumn, FollowsTheConsole) {
  ConsoleCapture console;
  EXPECT_EQ(CursorColumn(), 1);
  dos::Console().Write("abc");
  EXPECT_EQ(CursorColumn(), 4);
  // Tab stops are 8 columns apart, so column 4 moves to 9.
  dos::Console().Write("\t");
  EXPECT_EQ(CursorColumn(), 9);
  dos::Console().Write("Memory left: 1 Bytes   \r");
  EXPECT_EQ(CursorColumn(), 1);
}

}  // namespace
}  // namespace korvada
