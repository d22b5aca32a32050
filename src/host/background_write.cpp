#include "host/background_write.h"

#include <algorithm>
#include <cerrno>

#include "host/host_calls.h"
#include "host/usable_cpus.h"
#include "host/write_all.h"

namespace korvada::host {

namespace {
// The first thread writes; the others put kept bytes in place, which took
// longer than writing them, where CPUs are left for them: without them the
// writer does both.
constexpr int kMostThreads = 3;
int Threads() { return std::clamp(UsableCpus(), 1, kMostThreads); }
// Started and not yet written: enough to keep the writer busy, few enough
// that little waits in memory.
constexpr size_t kMostInFlight = 4;
// Waking a thread costs the waker more than a small write: the writer is
// woken once two blocks wait for it, and the caller once two may be added.
constexpr size_t kWakeWriterAt = 2;
constexpr size_t kWakeCallerAt = kMostInFlight - 2;
}  // namespace

BackgroundWrite::BackgroundWrite(std::function<void(std::string_view)> written)
    : follow_(std::move(written)) {
  const int threads = Threads();
  // Room made first: a thread started is never lost to a failed push.
  threads_.reserve(static_cast<size_t>(threads));
  spare_.reserve(kMostInFlight);
  for (int i = 0; i < threads; ++i) {
    std::thread thread;
    const bool started = host::StartThread(thread, [this, i] {
      if (i == 0) {
        WriteBlocks();
      } else {
        AssembleBlocks();
      }
    });
    if (!started) break;
    threads_.push_back(std::move(thread));
  }
}

BackgroundWrite::~BackgroundWrite() {
  to_write_.notify_one();
  {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [&] { return in_flight_.empty(); });
    stopping_ = true;
  }
  to_assemble_.notify_all();
  to_write_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool BackgroundWrite::Start(int fd, std::string& buffer,
                            std::vector<KeptBytes>& kept,
                            std::vector<std::shared_ptr<const void>>& keepers) {
  std::unique_lock<std::mutex> lock(mutex_);
  room_.wait(lock,
             [&] { return failed_ || in_flight_.size() < kMostInFlight; });
  if (failed_) return false;
  Block block;
  if (!spare_.empty()) {
    block = std::move(spare_.back());
    spare_.pop_back();
  }
  block.fd = fd;
  block.bytes.swap(buffer);
  block.kept.swap(kept);
  block.keepers.swap(keepers);
  block.ready = block.kept.empty();
  buffer.clear();
  kept.clear();
  keepers.clear();
  const bool ready = block.ready;
  in_flight_.push_back(std::move(block));
  const bool wake_writer = in_flight_.size() >= kWakeWriterAt;
  lock.unlock();
  if (!ready) to_assemble_.notify_one();
  if (wake_writer) to_write_.notify_one();
  return true;
}

int BackgroundWrite::FailedErrno() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return failed_errno_;
}

std::exception_ptr BackgroundWrite::Failure() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

void BackgroundWrite::FailWith(std::exception_ptr failure) {
  failed_ = true;
  if (!failure_) failure_ = std::move(failure);
  room_.notify_all();
}

std::exception_ptr BackgroundWrite::AssembleBlock(Block& block) {
  try {
    host::Allocating(host::Allocation::kWriteBehind);
    Assemble(block.bytes, block.kept, block.assembled);
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

bool BackgroundWrite::Wait() {
  to_write_.notify_one();  // a lone block waits to be written
  std::unique_lock<std::mutex> lock(mutex_);
  room_.wait(lock, [&] { return in_flight_.empty(); });
  return !failed_;
}

BackgroundWrite::Block* BackgroundWrite::TakeToAssemble() {
  next_to_assemble_ = std::max(next_to_assemble_, written_);
  while (next_to_assemble_ < written_ + in_flight_.size()) {
    Block& block = in_flight_[next_to_assemble_ - written_];
    ++next_to_assemble_;
    if (!block.ready) return &block;
  }
  return nullptr;
}

bool BackgroundWrite::HasToAssemble() {
  for (std::uint64_t n = std::max(next_to_assemble_, written_);
       n < written_ + in_flight_.size(); ++n) {
    if (!in_flight_[n - written_].ready) return true;
  }
  return false;
}

void BackgroundWrite::AssembleBlocks() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    to_assemble_.wait(lock, [&] { return stopping_ || HasToAssemble(); });
    if (stopping_) return;
    Block& block = *TakeToAssemble();
    const bool skip = failed_;
    // Unlocked while copying: blocks are added and written meanwhile, and
    // a deque keeps this one where it is.
    lock.unlock();
    const std::exception_ptr failure = skip ? nullptr : AssembleBlock(block);
    lock.lock();
    if (failure) FailWith(failure);
    block.ready = true;
    if (&block == &in_flight_.front()) to_write_.notify_one();
  }
}

void BackgroundWrite::WriteBlocks() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    to_write_.wait(lock, [&] {
      return !in_flight_.empty()
                 ? in_flight_.front().ready || next_to_assemble_ <= written_
                 : stopping_;
    });
    if (in_flight_.empty()) return;
    Block& block = in_flight_.front();
    bool skip = failed_;
    if (!block.ready) {
      // No other thread took it: put its kept bytes in place here.
      TakeToAssemble();
      lock.unlock();
      const std::exception_ptr failure = skip ? nullptr : AssembleBlock(block);
      lock.lock();
      if (failure) FailWith(failure);
      skip = failed_;
      block.ready = true;
    }
    lock.unlock();
    bool written = true;
    int error_number = 0;
    std::exception_ptr failure;
    if (!skip) {
      try {
        host::Allocating(host::Allocation::kWriteBehind);
        const std::string_view bytes =
            block.kept.empty() ? block.bytes : block.assembled;
        written = WriteAll(block.fd, bytes);
        error_number = errno;
        if (written && follow_) follow_(bytes);
      } catch (...) {
        // Carried to the owner, who raises it on its own thread.
        failure = std::current_exception();
      }
    }
    block.keepers.clear();  // the bytes they held are written
    lock.lock();
    if (failure) FailWith(failure);
    if (!written) {
      failed_ = true;
      failed_errno_ = error_number;
    }
    // Within the room reserved: no allocation here.
    if (spare_.size() < kMostInFlight) spare_.push_back(std::move(block));
    in_flight_.pop_front();
    ++written_;
    if (in_flight_.size() <= kWakeCallerAt || failed_) room_.notify_all();
  }
}

}  // namespace korvada::host
