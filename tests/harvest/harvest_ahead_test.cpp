#include "harvest/harvest_ahead.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harvest/file_harvest.h"
#include "listed_files.h"
#include "test_support.h"

namespace korvada {
namespace {

using testing::ListedFileNamed;
using testing::ScopedTempDir;
using testing::WriteFile;

TEST(HarvestAhead, GivesEachFileItsOwnHarvestInOrder) {
  // Read by one worker or several, each harvest handed back for the room
  // of a later one: each file's harvest is the one read on its own, a
  // file's gone since it was listed its error.
  ScopedTempDir dir;
  std::vector<std::string> names;
  std::vector<dos::ListedFile> files;
  for (int i = 0; i < 60; ++i) {
    const std::string name = "B" + std::to_string(i) + ".TXT";
    names.push_back(name);
    std::string text = "Title " + std::to_string(i) + "\r\n";
    for (int line = 0; line < i % 7 + 1; ++line) {
      text += "Q" + std::to_string(i % 10) + "AB line " + std::to_string(line) +
              (i % 3 == 0 ? "\n" : "\r\n");
    }
    WriteFile(name, text);
    files.push_back(ListedFileNamed(name));
    if (i % 17 == 5) {
      ASSERT_EQ(unlink(name.c_str()), 0);  // gone
    }
  }
  const HarvestRules rules{1000, true, 1 << 20};
  for (const int threads : {1, 4}) {
    HarvestAhead ahead(files, rules, threads);
    for (size_t i = 0; i < names.size(); ++i) {
      FileHarvest taken = ahead.Take(i);
      FileHarvest alone;
      HarvestFileInto(files[i], rules, alone);
      EXPECT_EQ(taken.text, alone.text) << names[i] << ", " << threads;
      EXPECT_EQ(taken.lines.size(), alone.lines.size()) << names[i];
      EXPECT_EQ(taken.keywords.size(), alone.keywords.size()) << names[i];
      EXPECT_EQ(taken.opened, alone.opened) << names[i];
      EXPECT_EQ(static_cast<bool>(taken.error), static_cast<bool>(alone.error))
          << names[i];
      ahead.GiveBack(std::move(taken));
    }
  }
}

}  // namespace
}  // namespace korvada
