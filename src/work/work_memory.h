#pragma once

#include <cstdint>
#include <string_view>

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
  // fit in the free space, naming the file being read.
  void Allocate(std::int64_t bytes);

  // While it lives, the file being read is `dos_name` (which must outlive
  // it): the one a charge that does not fit names, as every failed
  // operation names its file. Outside of one, "work memory" is named.
  class Reading {
   public:
    Reading(WorkMemory& memory, std::string_view dos_name)
        : memory_(memory), before_(memory.reading_) {
      memory_.reading_ = dos_name;
    }
    ~Reading() { memory_.reading_ = before_; }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

   private:
    WorkMemory& memory_;
    std::string_view before_;
  };
  Mark TakeMark() const { return used_; }
  void Release(Mark mark);

  std::int64_t capacity() const { return capacity_; }
  std::int64_t used() const { return used_; }
  // Capacity minus the records allocated and not yet released.
  std::int32_t FreeBytes() const;

 private:
  std::int64_t capacity_;
  std::int64_t used_ = 0;
  std::string_view reading_;  // see Reading
};

// The capacity chosen when the program was built.
constexpr std::int64_t kBuiltInWorkMemory = KORVADA_WORK_MEMORY;

}  // namespace korvada
