/*
 * Deletes files through DOS names in a temporary directory, then provokes refusals and compares
 * each with its DOS run-time error number.
 */
#include "dos/delete_file.h"

#include <gtest/gtest.h>

#include <string_view>

#include "error_code.h"
#include "test_support.h"

namespace korvada::dos {
namespace {

using korvada::testing::ErrorOf;
using korvada::testing::MakeDirectory;
using korvada::testing::PathExists;
using korvada::testing::ScopedTempDir;
using korvada::testing::WriteFile;

TEST(DeleteDosFile, DeletesOrFailsWithTheDosError) {
  ScopedTempDir dir;
  WriteFile("sub/Victim.Txt", "x");
  MakeDirectory("sub/adir");
  DeleteDosFile("SUB\\VICTIM.TXT");
  EXPECT_FALSE(PathExists("sub/Victim.Txt"));
  struct Case {
    std::string_view dos_name;
    int error;
  };
  const Case cases[] = {
      {"sub\\victim.txt", 2},
      {"nodir\\a.txt", 3},
      {"sub\\adir", 5},
      {"D:sub\\a", 15},
  };
  // The file deleted above now gives 2, a missing directory gives 3, a directory as the target
  // gives 5 and drive D: gives 15.
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] { DeleteDosFile(c.dos_name); }), c.error)
        << c.dos_name;
  }
  EXPECT_TRUE(PathExists("sub/adir"));
}

}  // namespace
}  // namespace korvada::dos
