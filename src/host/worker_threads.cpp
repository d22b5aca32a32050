#include "host/worker_threads.h"

#include <algorithm>

#include "host/host_calls.h"

namespace korvada::host {

int WorkerThreads::Start(int count, const std::function<void(int)>& work) {
  // Room made first: a thread started is never lost to a failed push.
  threads_.reserve(threads_.size() + static_cast<size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    std::thread thread;
    if (!host::StartThread(thread, [work, i] { work(i); })) break;
    threads_.push_back(std::move(thread));
  }
  return static_cast<int>(threads_.size());
}

void WorkerThreads::Stop() {
  if (threads_.empty()) return;
  request_stop_();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

}  // namespace korvada::host
