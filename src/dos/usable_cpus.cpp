/*
 * Counts the CPUs in the affinity mask, or the hardware's threads where that query is missing or
 * fails.
 */
#include "dos/usable_cpus.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace korvada::dos {

int UsableCpus() {
#ifdef CPU_COUNT
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    return std::max(CPU_COUNT(&set), 1);
  }
#endif
  // hardware_concurrency() may return 0 when the count is unknown.
  return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}

}  // namespace korvada::dos
