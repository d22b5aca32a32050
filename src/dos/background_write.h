#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace korvada::dos {

// Writes one buffer at a time on a thread of its own, so that the host's
// copy of a full buffer overlaps the filling of the next.
class BackgroundWrite {
 public:
  BackgroundWrite();
  // Waits for the write under way; never raises.
  ~BackgroundWrite();
  BackgroundWrite(const BackgroundWrite&) = delete;
  BackgroundWrite& operator=(const BackgroundWrite&) = delete;

  // Takes the bytes of `buffer`, leaving it empty (with the capacity of an
  // earlier buffer), and writes them to `fd`. REQUIRES: Wait() since the
  // last Start.
  void Start(int fd, std::string& buffer);
  // Waits until the write under way, if any, is done. False when a write
  // failed; `errno` then tells why.
  bool Wait();

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable started_;
  std::condition_variable done_;
  std::string bytes_;  // the buffer being written
  int fd_ = -1;
  bool busy_ = false;
  bool stopping_ = false;
  bool failed_ = false;
  int error_number_ = 0;
  // Last: it starts once everything it uses is built.
  std::thread thread_;
};

}  // namespace korvada::dos
