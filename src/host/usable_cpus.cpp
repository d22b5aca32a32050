/*
 * Counts the CPUs this process may be scheduled on from its affinity mask, falling back on the
 * standard library's count of hardware threads.
 */
#include "host/usable_cpus.h"

#include <sched.h>

#include <algorithm>
#include <thread>

#ifdef KORVADA_FAULT_SEAM
#include <atomic>

#include "host/fault_seam.h"
#endif

namespace korvada::host {

#ifdef KORVADA_FAULT_SEAM
namespace {
std::atomic<int> set_cpus{0};
}  // namespace

void SetUsableCpus(int cpus) { set_cpus.store(cpus); }
#endif

int UsableCpus() {
#ifdef KORVADA_FAULT_SEAM
  if (const int cpus = set_cpus.load(); cpus > 0) return cpus;
#endif
#ifdef CPU_COUNT
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    return std::max(CPU_COUNT(&set), 1);
  }
#endif
  // hardware_concurrency() may return 0 when the count is unknown; the floor keeps the result at
  // one.
  return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}

}  // namespace korvada::host
