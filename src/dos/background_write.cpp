/*
 * Passes filled buffers to a small pool of threads through a queue under one mutex. Start numbers
 * each block, Work takes blocks off in that order and merges their kept bytes side by side, and a
 * block reaches the file only when its number equals written_. One condition variable serves every
 * wait, so each waiter tests its own condition again when woken. After a failed write, later
 * blocks are counted but not written.
 */
#include "dos/background_write.h"

#include <cerrno>

#include "dos/host_calls.h"

namespace korvada::dos {

namespace {
// One thread writes while the others put kept bytes in place: copying
// scattered paragraphs took longer than writing them.
constexpr int kThreads = 3;
// Counts only blocks no thread has taken: with three threads, up to five can be held at once.
constexpr size_t kMostWaiting = 2;
}  // namespace

BackgroundWrite::BackgroundWrite() {
  for (int i = 0; i < kThreads; ++i) {
    std::thread thread;
    if (!host::StartThread(thread, [this] { Work(); })) break;
    threads_.push_back(std::move(thread));
  }
}

BackgroundWrite::~BackgroundWrite() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return written_ == started_; });
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool BackgroundWrite::Start(int fd, std::string& buffer,
                            std::vector<KeptBytes>& kept,
                            std::vector<std::shared_ptr<const void>>& keepers) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock,
                [&] { return failed_ || waiting_.size() < kMostWaiting; });
  if (failed_) return false;
  Block block{started_++, fd, {}, {}, {}};
  block.bytes.swap(buffer);
  block.kept.swap(kept);
  block.keepers.swap(keepers);
  if (!spare_.empty()) {
    buffer.swap(spare_.back().bytes);
    kept.swap(spare_.back().kept);
    spare_.pop_back();
    buffer.clear();
    kept.clear();
  }
  waiting_.push_back(std::move(block));
  lock.unlock();
  changed_.notify_all();
  return true;
}

int BackgroundWrite::FailedErrno() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return failed_errno_;
}

bool BackgroundWrite::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return written_ == started_; });
  return !failed_;
}

void BackgroundWrite::Work() {
  std::string assembled;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !waiting_.empty() || stopping_; });
    if (waiting_.empty()) return;
    Block block = std::move(waiting_.front());
    waiting_.pop_front();
    const bool skip = failed_;
    changed_.notify_all();  // room for another
    // Unlocked while copying and writing: the caller fills its next buffer
    // meanwhile and only waits under the lock.
    lock.unlock();
    if (!skip && !block.kept.empty()) {
      Assemble(block.bytes, block.kept, assembled);
    }
    const std::string& bytes = block.kept.empty() ? block.bytes : assembled;
    lock.lock();
    // Cannot lock up: blocks are taken in number order, so the lowest unwritten one is with a
    // thread whose turn it is, or still queued.
    changed_.wait(lock, [&] { return written_ == block.number; });
    if (!failed_) {
      lock.unlock();
      const bool written = WriteAll(block.fd, bytes);
      // Saved before locking again, which could change errno.
      const int error_number = errno;
      lock.lock();
      if (!written) {
        failed_ = true;
        failed_errno_ = error_number;
      }
    }
    // Counted even when failed or skipped; otherwise the next block's turn, Wait and the
    // destructor would wait forever.
    ++written_;
    block.keepers.clear();  // the bytes they held are written
    spare_.push_back(std::move(block));
    changed_.notify_all();
  }
}

}  // namespace korvada::dos
