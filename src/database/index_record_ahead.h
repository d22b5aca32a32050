#pragma once

#include <future>
#include <optional>
#include <string>

#include "database/deferred_writes.h"
#include "dos/text_reader.h"
#include "dos/text_writer.h"
#include "host/worker_threads.h"
#include "work/progress.h"

namespace korvada {

// The INDEX record worked out on a thread of its own from a reader of its
// own, while the paragraph store loads the text; KEYWORDS.SRT holds
// nothing else the load needs. A record larger than a few MiB is given up,
// so that little waits in memory, and then written by the caller.
class IndexRecordAhead {
 public:
  explicit IndexRecordAhead(const std::string& sorted_name);
  // Waits for the thread; never raises.
  ~IndexRecordAhead();
  IndexRecordAhead(const IndexRecordAhead&) = delete;
  IndexRecordAhead& operator=(const IndexRecordAhead&) = delete;

  // Makes the record's writes; raises what the thread met. False when it
  // was given up.
  bool Replay(dos::DosTextWriter& output, const Progress& progress);
  // After Replay, even one that gave up: the mapping of KEYWORDS.SRT the
  // record was made from, while it stands for the file opened as
  // `opened`; given once.
  std::optional<dos::MappedLines> TakeMapping(const host::FileVersion& opened);

 private:
  struct Record {
    std::optional<DeferredWrites> writes;  // none when given up
    std::optional<dos::MappedLines> mapped;
    host::FileVersion version;  // of the file mapped
  };
  std::promise<void> mapped_;  // set once the thread has mapped the file
  std::packaged_task<Record()> work_;
  std::future<Record> record_;
  Record taken_;
  // Last: joined before the rest goes.
  host::WorkerThreads worker_{[] {}};
};

}  // namespace korvada
