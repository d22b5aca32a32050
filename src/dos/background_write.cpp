#include "dos/background_write.h"

#include <cerrno>

#include "dos/write_all.h"

namespace korvada::dos {

BackgroundWrite::BackgroundWrite() {
  thread_ = std::thread([this] { Work(); });
}

BackgroundWrite::~BackgroundWrite() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return !busy_; });
    stopping_ = true;
  }
  started_.notify_one();
  thread_.join();
}

void BackgroundWrite::Start(int fd, std::string& buffer) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    bytes_.clear();
    bytes_.swap(buffer);
    fd_ = fd;
    busy_ = true;
  }
  started_.notify_one();
}

bool BackgroundWrite::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return !busy_; });
  if (failed_) errno = error_number_;
  return !failed_;
}

void BackgroundWrite::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    started_.wait(lock, [&] { return busy_ || stopping_; });
    if (!busy_) return;
    // Unlocked while writing: the caller fills its next buffer meanwhile
    // and only waits under the lock.
    lock.unlock();
    const bool written = failed_ || WriteAll(fd_, bytes_);
    const int error_number = errno;
    lock.lock();
    if (!written && !failed_) {
      failed_ = true;
      error_number_ = error_number;
    }
    busy_ = false;
    done_.notify_all();
  }
}

}  // namespace korvada::dos
