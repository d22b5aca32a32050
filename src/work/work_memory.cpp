/*
 * Counts charges against a fixed capacity: one total rises with each charge and drops back to a
 * mark.
 */
#include "work/work_memory.h"

#include <algorithm>
#include <limits>

#include "dos/dos_error.h"

namespace korvada {

// Capped at the 32-bit maximum so that the cast in FreeBytes loses nothing; a negative capacity
// becomes 0.
WorkMemory::WorkMemory(std::int64_t capacity_bytes)
    : capacity_(std::clamp<std::int64_t>(
          capacity_bytes, 0, std::numeric_limits<std::int32_t>::max())) {}

void WorkMemory::Allocate(std::int64_t bytes) {
  // Subtracting keeps a huge request from overflowing the sum; an exact fit passes.
  if (bytes > capacity_ - used_) {
    dos::RaiseRunTimeError(dos::DosError::kHeapOverflow,
                           dos::Operation::kAllocating,
                           reading_.empty() ? "work memory" : reading_);
  }
  used_ += bytes;
}

void WorkMemory::Release(Mark mark) { used_ = std::min(used_, mark); }

std::int32_t WorkMemory::FreeBytes() const {
  return static_cast<std::int32_t>(capacity_ - used_);
}

}  // namespace korvada
