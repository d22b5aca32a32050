#pragma once

#include <cstdint>

namespace korvada {

// Charges of the records kept in the work memory: their sizes rounded up to
// the heap's 8-byte units.
constexpr std::int64_t kLineRecordBytes = 88;
constexpr std::int64_t kParagraphRecordBytes = 8;
constexpr std::int64_t kKeyNodeBytes = 32;
constexpr std::int64_t kMemoryReserve = 4096;

constexpr std::int64_t RoundUpToHeapUnit(std::int64_t bytes) {
  return (bytes + 7) / 8 * 8;
}

// A sort key of up to 20 characters costs a plain KeyNode; a longer one
// costs its own length.
constexpr std::int64_t KeyNodeBytes(std::int64_t key_length) {
  return RoundUpToHeapUnit(1 + (key_length > 20 ? key_length : 20) + 8);
}
static_assert(KeyNodeBytes(0) == kKeyNodeBytes);
static_assert(KeyNodeBytes(23) == 32 && KeyNodeBytes(24) == 40);

// An accounting heap of fixed capacity. Records are not freed one by one:
// a stage takes a Mark() and later releases everything allocated since.
// The records themselves are kept by their owners; this heap only decides
// whether they fit.
class WorkMemory {
 public:
  using Mark = std::int64_t;

  explicit WorkMemory(std::int64_t capacity_bytes);

  // Charges `bytes`; ends the run with run-time error 203 when they do not
  // fit in the free space.
  void Allocate(std::int64_t bytes);
  Mark TakeMark() const { return used_; }
  void Release(Mark mark);

  std::int64_t capacity() const { return capacity_; }
  std::int64_t used() const { return used_; }
  // Capacity minus the records allocated and not yet released.
  std::int32_t FreeBytes() const;

 private:
  std::int64_t capacity_;
  std::int64_t used_ = 0;
};

// The capacity chosen when the program was built.
constexpr std::int64_t kBuiltInWorkMemory = KORVADA_WORK_MEMORY;

}  // namespace korvada
