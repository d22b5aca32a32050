#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dos/write_all.h"

namespace korvada::dos {

// Writes buffers on threads of their own, in the order they were started,
// so that the host's copy of a full buffer overlaps the filling of the
// next. Kept bytes that go among a buffer's bytes are copied in beside it
// on those threads, several buffers at once; the writes stay one at a
// time.
class BackgroundWrite {
 public:
  // Starts its threads; see Running.
  BackgroundWrite();
  // Waits for the writes under way; never raises.
  ~BackgroundWrite();
  BackgroundWrite(const BackgroundWrite&) = delete;
  BackgroundWrite& operator=(const BackgroundWrite&) = delete;

  // Takes the bytes of `buffer` and the kept bytes to go among them,
  // leaving both empty (with the capacity of earlier ones), to be written
  // to `fd` as one write after every buffer started before. Waits while
  // a few buffers are already waiting. False, taking nothing, when an
  // earlier write failed.
  // `keepers` hold kept bytes alive until they are written.
  bool Start(int fd, std::string& buffer, std::vector<KeptBytes>& kept,
             std::vector<std::shared_ptr<const void>>& keepers);
  // False when no thread could be started: nothing may be handed to it.
  bool Running() const { return !threads_.empty(); }
  // Waits until every write started is done. False when one failed.
  bool Wait();
  // The errno of the write that failed, once Start or Wait said so.
  int FailedErrno();

 private:
  struct Block {
    std::uint64_t number;
    int fd;
    std::string bytes;
    std::vector<KeptBytes> kept;
    std::vector<std::shared_ptr<const void>> keepers;
  };

  void Work();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Block> waiting_;
  std::vector<Block> spare_;   // written blocks, for their capacity
  std::uint64_t started_ = 0;  // blocks started so far
  std::uint64_t written_ = 0;  // blocks written (or dropped) so far
  bool stopping_ = false;
  bool failed_ = false;
  int failed_errno_ = 0;
  // Last: they start once everything they use is built.
  std::vector<std::thread> threads_;
};

}  // namespace korvada::dos
