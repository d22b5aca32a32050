#include "harvest/file_harvest.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "listed_files.h"
#include "test_support.h"

namespace korvada {
namespace {

using testing::ListedFileNamed;
using testing::ScopedTempDir;
using testing::WriteFile;

// What a harvest holds, lines and keywords as plain values.
std::string Describe(const FileHarvest& harvest) {
  std::string text = harvest.text + "|";
  for (const FileHarvest::Line& line : harvest.lines) {
    text += std::to_string(line.end) + (line.blank ? "b" : "") + "," +
            std::to_string(line.keywords_end) + " ";
  }
  text += "|";
  for (size_t i = 0; i < harvest.keywords.size(); ++i) {
    text += std::string(harvest.Keyword(i)) + " ";
  }
  return text + (harvest.complete ? "complete" : "stopped");
}

TEST(HarvestFile, ReadsAPlainFileWholeAsItReadsItLineByLineIntoAnyHarvest) {
  // Read ahead, a plain file is taken whole; any other, or one past the
  // line limit, line by line. Either way the harvest is the one the line
  // by line reading gives.
  const std::string eighty(80, 'x');
  const std::vector<std::string> bulletins = {
      "T Q9ZZ\r\nQ1AB and Q2CD\r\n\r\nQSL DXCC\r\n",
      "T\r\nQ1AB last line unended",
      "T\r\n \t\r\nQ1AB\r\n\r\n\r\n",
      "T\r\n" + eighty + "\r\nQ1AB " + eighty + "\r\n",
      "T\r\n" + eighty + "y Q1AB\r\nQ2CD\r\n",  // a line past 80
      "T\r\nQ1AB\r\n" + eighty,                 // an unended last line of 80
      "T\r\nQ1AB\r\n" + eighty + "y",           // and of 81
      "T only\r\n",
      "",
      "T\nQ1AB\n",
      "T\r\nQ1AB\rQ2CD\r\n",
      "T\r\nQ1AB\x1AQ2CD\r\n",
      "T\r\nQ1AB\r\n\x1A",
      "T\r\nQ1AB\r\r\n",
      "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n",  // past a limit of 5 lines
  };
  // A harvest read into again, after each of the others and first after
  // a file that could not be opened (gone since it was listed), holds only
  // the last.
  FileHarvest reused;
  {
    ScopedTempDir dir;
    WriteFile("MISSING.TXT", "T\r\n");
    const dos::ListedFile missing = ListedFileNamed("MISSING.TXT");
    ASSERT_EQ(unlink("MISSING.TXT"), 0);
    HarvestFileInto(missing, {5, true, 1 << 20}, reused);
  }
  ASSERT_TRUE(reused.error);
  ASSERT_FALSE(reused.opened);
  for (const std::string& bulletin : bulletins) {
    for (const size_t limit : {size_t{5}, size_t{1000}}) {
      ScopedTempDir dir;
      WriteFile("B.TXT", bulletin);
      const dos::ListedFile file = ListedFileNamed("B.TXT");
      FileHarvest whole;
      HarvestFileInto(file, {limit, true, 1 << 20}, whole);
      FileHarvest by_line;
      HarvestFileInto(file, {limit, false, 0}, by_line);
      EXPECT_EQ(Describe(whole), Describe(by_line))
          << ::testing::PrintToString(bulletin) << " limit " << limit;
      HarvestFileInto(file, {limit, true, 1 << 20}, reused);
      EXPECT_EQ(Describe(reused), Describe(whole))
          << ::testing::PrintToString(bulletin) << " limit " << limit;
      EXPECT_TRUE(reused.opened);
      EXPECT_EQ(static_cast<bool>(reused.error), !whole.complete);
      EXPECT_EQ(reused.line_limit, limit);
    }
  }
}

}  // namespace
}  // namespace korvada
