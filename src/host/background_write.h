#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/kept_bytes.h"

namespace korvada::host {

// Writes buffers on threads of their own, in the order they were started,
// so that the host's copy of a full buffer overlaps the filling of the
// next. Kept bytes that go among a buffer's bytes are copied in beside it
// on other threads, several buffers at once. One thread makes every write,
// one after another: a write handed from thread to thread waited for the
// next thread to wake, longer than the write took.
class BackgroundWrite {
 public:
  // Starts its threads; see Running. Given `written`, hands it each
  // buffer's bytes once they are written, in order, on the writing thread.
  explicit BackgroundWrite(std::function<void(std::string_view)> written = {});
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
  // What a thread raised instead (an allocation that failed, above all),
  // once Start or Wait said so; null when a write failed with an errno.
  std::exception_ptr Failure();

 private:
  struct Block {
    int fd = -1;
    std::string bytes;
    std::vector<KeptBytes> kept;
    std::vector<std::shared_ptr<const void>> keepers;
    std::string assembled;  // bytes with kept put in place, if any kept
    bool ready = false;     // nothing left to put in place
  };

  // The next block whose kept bytes no thread has taken to put in place,
  // taken now; null when there is none. Under the lock.
  Block* TakeToAssemble();
  bool HasToAssemble();
  // Puts the block's kept bytes in place, unlocked; what that raised.
  std::exception_ptr AssembleBlock(Block& block);
  // Under the lock: every write from now on is dropped.
  void FailWith(std::exception_ptr failure);
  void AssembleBlocks();
  void WriteBlocks();

  const std::function<void(std::string_view)> follow_;
  std::mutex mutex_;
  std::condition_variable room_;  // for Start and Wait
  std::condition_variable to_assemble_;
  std::condition_variable to_write_;
  // Started and not yet written, in order: in_flight_[i] is block
  // written_ + i.
  std::deque<Block> in_flight_;
  std::uint64_t next_to_assemble_ = 0;  // those before it are taken
  std::vector<Block> spare_;            // written blocks, for their capacity
  std::uint64_t written_ = 0;           // blocks written (or dropped) so far
  bool stopping_ = false;
  bool failed_ = false;
  int failed_errno_ = 0;
  std::exception_ptr failure_;  // the first a thread raised
  // Last: they start once everything they use is built. The first writes.
  std::vector<std::thread> threads_;
};

}  // namespace korvada::host
