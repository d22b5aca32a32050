/*
 * Sends text through a ConsoleWriter into a string and checks both the bytes and the column
 * reported afterwards. Columns run from 1 to 80 and follow the text as a teletype would, while the
 * bytes pass through unchanged. The tests that own a sink string detach it with a null CaptureInto
 * when they are done.
 */
#include "dos/console.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace korvada::dos {
namespace {

TEST(ConsoleWriter, KeepsTheTeletypeColumn) {
  struct Case {
    std::string text;
    int column;
  };
  // A tab moves to the next of columns 9, 17 and so on up to 73. After 71 characters the column is
  // 72 and a tab gives 73; ten tabs pass 73 and wrap to 1.
  const Case cases[] = {
      {"", 1},
      {"A", 2},
      {"\xE4\x01", 3},  // every other byte is one column
      {std::string(79, 'x'), 80},
      {std::string(80, 'x'), 1},
      {std::string(81, 'x'), 2},
      {std::string(160, 'x'), 1},
      {"abc\n", 1},
      {"abc\r", 1},
      {"abc\r\nd", 2},
      {"\t", 9},
      {"1234567\t", 9},
      {"12345678\t", 17},
      {std::string(71, 'x') + "\t", 73},
      {std::string(72, 'x') + "\t", 1},  // from column 73 a tab wraps
      {std::string(79, 'x') + "\t", 1},
      {std::string(72, 'x') + "\tA", 2},
      {std::string(9, '\t'), 73},
      {std::string(10, '\t'), 1},
      {std::string(11, '\t'), 9},
  };
  for (const Case& c : cases) {
    std::string sink;
    ConsoleWriter console;
    console.CaptureInto(&sink);
    EXPECT_EQ(int{console.Column()}, 1);
    console.Write(c.text);
    EXPECT_EQ(int{console.Column()}, c.column)
        << ::testing::PrintToString(c.text);
    EXPECT_EQ(sink, c.text);
    console.CaptureInto(nullptr);
  }
}

TEST(ConsoleWriter, WriteLineEndsWithNewline) {
  std::string sink;
  ConsoleWriter console;
  console.CaptureInto(&sink);
  console.Write("Files: ");
  EXPECT_EQ(int{console.Column()}, 8);
  console.WriteLine("12");
  EXPECT_EQ(int{console.Column()}, 1);
  console.WriteLine();
  EXPECT_EQ(sink, "Files: 12\n\n");
  console.Write("abc");
  console.CaptureInto(&sink);  // a new capture starts in column 1
  EXPECT_EQ(int{console.Column()}, 1);
  console.CaptureInto(nullptr);
}

TEST(ConsoleWriter, SharedConsoleIsCaptured) {
  korvada::testing::ConsoleCapture capture;
  Console().Write("Reading ARRLDXB\\");
  EXPECT_EQ(capture.text(), "Reading ARRLDXB\\");
  // The doubled backslash is one character, so 16 characters were written and the next column is
  // 17.
  EXPECT_EQ(int{Console().Column()}, 17);
}

}  // namespace
}  // namespace korvada::dos
