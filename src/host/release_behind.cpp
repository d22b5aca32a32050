#include "host/release_behind.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "host/host_calls.h"
#include "host/usable_cpus.h"

namespace korvada::host {

namespace {

// A few large files go at the end of a run, each on a thread of its own:
// the largest, the replaced database, takes as long as the rest together.
constexpr size_t kMostThreads = 8;

class Releases {
 public:
  // Joins what is still running: no thread outlives the process's end.
  ~Releases() { Wait(); }

  // A thread for each job, until the run has started its most; later
  // jobs run here. Each thread ends with its job, so none is left waiting.
  // Raises nothing: a thread that cannot be had only costs the wait.
  void Add(const std::function<void()>& job) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (threads_.size() < kMostThreads && UsableCpus() > 1) {
      try {
        // Room made first: a thread started is never lost to a failed push.
        threads_.reserve(kMostThreads);
        std::thread thread;
        if (host::StartThread(thread, job)) {
          threads_.push_back(std::move(thread));
          return;
        }
      } catch (const std::bad_alloc&) {
        // Let go here instead.
      }
    }
    lock.unlock();
    job();
  }

  void Wait() {
    std::vector<std::thread> threads;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      threads.swap(threads_);
    }
    for (std::thread& thread : threads) thread.join();
  }

 private:
  std::mutex mutex_;
  std::vector<std::thread> threads_;  // started since the last Wait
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

// Where the job itself cannot be handed over, it is done here.
void CloseBehind(int fd) {
  if (fd < 0) return;
  // Not a host call of the run's: a failure here loses nothing.
  try {
    TheReleases().Add([fd] { close(fd); });
  } catch (const std::bad_alloc&) {
    close(fd);
  }
}

void UnmapBehind(const void* base, size_t size) {
  if (base == nullptr) return;
  try {
    TheReleases().Add([base, size] { munmap(const_cast<void*>(base), size); });
  } catch (const std::bad_alloc&) {
    munmap(const_cast<void*>(base), size);
  }
}

void WaitForReleases() { TheReleases().Wait(); }

}  // namespace korvada::host
