/*
 * Turns host times into local calendar dates, packed or plain.
 */
#include "dos/date_time.h"

#include "host/host_calls.h"

namespace korvada::dos {

std::uint32_t DosStampFromHostTime(std::int64_t t) {
  std::tm local{};
  // With no local time to take a year from, the sign decides: before 1970 gives the earliest
  // stamp, otherwise the latest.
  if (!host::LocalTime(t, local)) {
    return t < 0 ? kEarliestDosStamp : kLatestDosStamp;
  }
  const int year = local.tm_year + 1900;
  if (year < 1980) return kEarliestDosStamp;
  if (year > 2107) return kLatestDosStamp;
  return PackDosStamp(year, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                      local.tm_min, local.tm_sec);
}

DosDate TodaysDate() {
  std::tm local{};
  host::LocalTime(host::SecondsNow(), local);
  return DosDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace korvada::dos
