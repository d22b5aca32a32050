#pragma once

#include <cstdint>
#include <ctime>

namespace korvada::dos {

struct DosDate {
  int year;   // full year, 1980 to 2107
  int month;  // 1 to 12
  int day;    // 1 to 31
};

// A packed DOS stamp: date in the upper 16 bits, time in the lower 16.
// date = (year - 1980) << 9 | month << 5 | day;
// time = hour << 11 | minute << 5 | second / 2.
constexpr std::uint32_t PackDosStamp(int year, int month, int day, int hour,
                                     int minute, int second) {
  const std::uint32_t date = static_cast<std::uint32_t>(
      ((year - 1980) & 0x7F) << 9 | (month & 0x0F) << 5 | (day & 0x1F));
  const std::uint32_t time = static_cast<std::uint32_t>(
      (hour & 0x1F) << 11 | (minute & 0x3F) << 5 | ((second / 2) & 0x1F));
  return date << 16 | time;
}

constexpr std::uint32_t kEarliestDosStamp = PackDosStamp(1980, 1, 1, 0, 0, 0);
constexpr std::uint32_t kLatestDosStamp =
    PackDosStamp(2107, 12, 31, 23, 59, 58);
static_assert(kEarliestDosStamp == 0x00210000);
static_assert(kLatestDosStamp == 0xFF9FBF7D);

// The stamp of host time `t` (seconds since 1970) in local time, clamped to
// 1980-01-01 00:00:00 and 2107-12-31 23:59:58.
std::uint32_t DosStampFromHostTime(std::int64_t t);

constexpr DosDate UnpackDosDate(std::uint32_t stamp) {
  const std::uint32_t date = stamp >> 16;
  return DosDate{static_cast<int>(date >> 9) + 1980,
                 static_cast<int>((date >> 5) & 0x0F),
                 static_cast<int>(date & 0x1F)};
}

// The host's local date.
DosDate TodaysDate();

}  // namespace korvada::dos
