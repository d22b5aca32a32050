/*
 * Starts and joins a pool's threads, with one stop path for normal shutdown and a failed start.
 */
#include "work/worker_threads.h"

namespace korvada {

void WorkerThreads::Start(int count, const std::function<void(int)>& work) {
  try {
    for (int i = 0; i < count; ++i) threads_.emplace_back(work, i);
  } catch (...) {
    Stop();
    throw;
  }
}

void WorkerThreads::Stop() {
  // Keeps a second Stop, such as the destructor's, from requesting again.
  if (threads_.empty()) return;
  request_stop_();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

}  // namespace korvada
