#include "dos/release_behind.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "dos/host_calls.h"
#include "dos/usable_cpus.h"

namespace korvada::dos {

namespace {

// A few large files go at the end of a run; the largest, the replaced
// database, takes as long as the rest together.
constexpr int kMostThreads = 4;

class Releases {
 public:
  // Joins what is still running: no thread outlives the process's end.
  ~Releases() { Wait(); }

  // The first few jobs of a run each start a thread; later ones wait for
  // one of them, so the threads started do not hang on timing.
  void Add(std::function<void()> job) {
    std::unique_lock<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
    if (static_cast<int>(threads_.size()) <
        std::min(UsableCpus() - 1, kMostThreads)) {
      std::thread thread;
      if (host::StartThread(thread, [this] { Run(); })) {
        threads_.push_back(std::move(thread));
        return;
      }
    }
    if (!threads_.empty()) {
      lock.unlock();
      to_run_.notify_one();
      return;
    }
    job = std::move(jobs_.back());
    jobs_.pop_back();
    lock.unlock();
    job();
  }

  void Wait() {
    std::vector<std::thread> threads;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      threads.swap(threads_);
      ending_ = true;
    }
    to_run_.notify_all();
    for (std::thread& thread : threads) thread.join();
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = false;
  }

 private:
  // Takes jobs until told to end and none is left.
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      to_run_.wait(lock, [&] { return ending_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable to_run_;
  std::deque<std::function<void()>> jobs_;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

Releases& TheReleases() {
  static Releases releases;
  return releases;
}

}  // namespace

int HoldFile(const std::string& path) {
#ifdef O_PATH
  // A hold opens nothing for reading: it needs no right to read the file,
  // and a device under the name is not touched.
  return open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
#else
  (void)path;
  return -1;
#endif
}

void CloseBehind(int fd) {
  if (fd < 0) return;
  // Not a host call of the run's: a failure here loses nothing.
  TheReleases().Add([fd] { close(fd); });
}

void UnmapBehind(const void* base, size_t size) {
  if (base == nullptr) return;
  TheReleases().Add([base, size] { munmap(const_cast<void*>(base), size); });
}

void WaitForReleases() { TheReleases().Wait(); }

}  // namespace korvada::dos
