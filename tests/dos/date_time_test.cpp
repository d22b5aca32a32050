/*
 * Checks the packed 32-bit DOS stamp from two sides: through the modification time of a real file
 * found by DirectorySearch, and through PackDosStamp and UnpackDosDate directly. The date fills
 * the upper 16 bits and the time the lower 16, with seconds stored in steps of two.
 */
#include "dos/date_time.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "dos/dir_search.h"
#include "test_support.h"

namespace korvada::dos {
namespace {

using korvada::testing::LocalTime;
using korvada::testing::ScopedTempDir;
using korvada::testing::SetModificationTime;
using korvada::testing::WriteFile;

struct StampCase {
  int year, month, day, hour, minute, second;
  std::uint32_t stamp;  // packed by hand from the DOS layout
};

std::string Describe(const StampCase& c) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", c.year,
                c.month, c.day, c.hour, c.minute, c.second);
  return text;
}

// Years outside 1980 to 2107 are clamped to the nearest end as a whole, time of day included: noon
// in 1950 becomes midnight on 1 January 1980, and noon in 2200 becomes 23:59:58 on 31 December
// 2107.
TEST(DosStamp, FileStampsArePackedAndClamped) {
  const StampCase cases[] = {
      // (44 << 9 | 3 << 5 | 15) << 16 | (13 << 11 | 45 << 5 | 15)
      {2024, 3, 15, 13, 45, 30, 0x586F6DAF},
      {2024, 3, 15, 13, 45, 31, 0x586F6DAF},  // odd seconds are halved
      {2043, 12, 31, 23, 59, 58, 0x7F9FBF7D},
      {2044, 1, 1, 0, 0, 0, 0x80210000},  // the top bit is set from 2044
      {1980, 1, 1, 0, 0, 0, 0x00210000},
      {1979, 12, 31, 23, 59, 59, 0x00210000},
      {1970, 1, 2, 0, 0, 0, 0x00210000},
      {1950, 6, 1, 12, 0, 0, 0x00210000},
      {2107, 12, 31, 23, 59, 58, 0xFF9FBF7D},
      {2107, 12, 31, 23, 59, 59, 0xFF9FBF7D},
      {2108, 1, 1, 0, 0, 0, 0xFF9FBF7D},
      {2200, 7, 1, 12, 0, 0, 0xFF9FBF7D},
  };
  ScopedTempDir dir;
  WriteFile("dated.txt", "text\r\n");
  for (const StampCase& c : cases) {
    // One file is restamped for each case, so a new search is needed to read the new time.
    SetModificationTime("dated.txt", LocalTime(c.year, c.month, c.day, c.hour,
                                               c.minute, c.second));
    DirectorySearch search;
    ASSERT_EQ(Code(search.FindFirst("DATED.TXT", kOrdinaryFilesOnly)), 0);
    EXPECT_EQ(search.entry().stamp, c.stamp) << Describe(c);
  }
}

// The cases use even seconds, since an odd one would be halved away. Unpacking gives back the date
// alone; the time is checked through the packed value.
TEST(DosStamp, PackAndUnpackRoundTrip) {
  const StampCase cases[] = {
      {1980, 1, 1, 0, 0, 0, 0x00210000},
      {2024, 3, 15, 13, 45, 30, 0x586F6DAF},
      {2044, 1, 1, 0, 0, 0, 0x80210000},
      {2107, 12, 31, 23, 59, 58, 0xFF9FBF7D},
  };
  for (const StampCase& c : cases) {
    EXPECT_EQ(PackDosStamp(c.year, c.month, c.day, c.hour, c.minute, c.second),
              c.stamp)
        << Describe(c);
    const DosDate date = UnpackDosDate(c.stamp);
    EXPECT_EQ(date.year, c.year) << Describe(c);
    EXPECT_EQ(date.month, c.month) << Describe(c);
    EXPECT_EQ(date.day, c.day) << Describe(c);
  }
}

}  // namespace
}  // namespace korvada::dos
