#include "database/index_record_ahead.h"

#include <optional>

#include "database/index_record.h"
#include "host/host_calls.h"

namespace korvada {

namespace {

// Where the record is given up.
constexpr size_t kMostDeferredBytes = 4 * 1024 * 1024;

}  // namespace

IndexRecordAhead::IndexRecordAhead(const std::string& sorted_name)
    : work_([this, sorted_name]() -> Record {
        Record record;
        // The caller goes on once the file is mapped, or cannot be.
        std::optional<dos::DosTextReader> opened;
        try {
          opened.emplace(sorted_name);
          record.mapped = opened->MapPlainLines(ShortString::kMaxCapacity);
        } catch (...) {
          mapped_.set_value();
          throw;
        }
        mapped_.set_value();
        dos::DosTextReader& sorted = *opened;
        record.version = sorted.Version();
        // What the record's thread raises from here on, a failed
        // allocation too, is kept by the task and raised by Replay.
        host::Allocating(host::Allocation::kIndexRecord);
        record.writes.emplace(kMostDeferredBytes);
        auto database = record.writes->database();
        try {
          WriteIndexRecord(record.writes->console(), sorted, database,
                           record.mapped);
        } catch (const DeferredWrites::Full&) {
          record.writes.reset();
        }
        return record;
      }),
      record_(work_.get_future()) {
  // Without a thread the record is worked out here, before the load.
  if (worker_.Start(1, [this](int) { work_(); }) == 0) work_();
  // Mapping a file waits while another mapping is filled: mapped first,
  // KEYWORDS.SRT is split while the load fills the text's.
  mapped_.get_future().wait();
}

IndexRecordAhead::~IndexRecordAhead() { worker_.Stop(); }

bool IndexRecordAhead::Replay(dos::DosTextWriter& output,
                              const Progress& progress) {
  taken_ = record_.get();
  if (!taken_.writes) return false;
  taken_.writes->Replay(output, progress);
  taken_.writes.reset();
  return true;
}

std::optional<dos::MappedLines> IndexRecordAhead::TakeMapping(
    const host::FileVersion& opened) {
  std::optional<dos::MappedLines> mapped;
  if (taken_.mapped && taken_.version == opened) mapped.swap(taken_.mapped);
  taken_.mapped.reset();
  return mapped;
}

}  // namespace korvada
