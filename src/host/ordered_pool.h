#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <utility>

#include "host/worker_threads.h"

namespace korvada::host {

// Jobs done on worker threads and taken back in the order they were given,
// so that one thread can apply their results in order while the next ones
// are being done. A job is done in place: `run(job, worker)` fills it on
// worker `worker` (0 to threads - 1), and TakeNext hands it back.
//
// Start, Submit and TakeNext belong to one thread, the taker. Declared after
// what `run` uses, the pool stops and joins its workers before that goes.
template <typename Job>
class OrderedPool {
 public:
  using Run = std::function<void(Job& job, int worker)>;

  // At most `most_ahead` jobs are being done or done and not taken at a
  // time.
  explicit OrderedPool(Run run,
                       size_t most_ahead = std::numeric_limits<size_t>::max())
      : run_(std::move(run)), most_ahead_(most_ahead) {}
  OrderedPool(const OrderedPool&) = delete;
  OrderedPool& operator=(const OrderedPool&) = delete;

  // Starts up to `threads` workers, once; jobs submitted before are found
  // at once, with no worker to wake.
  void Start(int threads) {
    running_ =
        workers_.Start(threads, [this](int worker) { Work(worker); }) > 0;
  }
  // True when some worker started. Without one, TakeNext does each job
  // itself, as worker 0.
  bool running() const { return running_; }
  // The jobs submitted and not taken yet.
  size_t waiting() const { return waiting_; }

  void Submit(Job job) {
    bool wanted;  // a worker may start it now
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(Slot{std::move(job), false, nullptr});
      wanted = started_ < most_ahead_;
    }
    ++waiting_;
    if (running_ && wanted) work_ready_.notify_one();
  }

  // The oldest job submitted and not taken, once it is done; raises what
  // its run raised instead. REQUIRES: waiting() > 0.
  Job TakeNext() {
    Slot slot;
    if (!running_) {
      slot = std::move(jobs_.front());
      jobs_.pop_front();
      Do(slot, 0);
    } else {
      std::unique_lock<std::mutex> lock(mutex_);
      job_done_.wait(lock, [&] { return jobs_.front().done; });
      slot = std::move(jobs_.front());
      jobs_.pop_front();
      // A worker held back by the bound may start one more.
      const bool held_back = started_-- == most_ahead_;
      lock.unlock();
      if (held_back) work_ready_.notify_one();
    }
    --waiting_;
    if (slot.error) std::rethrow_exception(slot.error);
    return std::move(slot.job);
  }

 private:
  struct Slot {
    Job job;
    bool done = false;
    std::exception_ptr error;
  };

  void Do(Slot& slot, int worker) {
    try {
      run_(slot.job, worker);
    } catch (...) {
      slot.error = std::current_exception();
    }
  }

  void RequestStop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    work_ready_.notify_all();
  }

  void Work(int worker) {
    for (;;) {
      Slot* slot;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_ready_.wait(lock, [&] {
          return stopping_ ||
                 (started_ < jobs_.size() && started_ < most_ahead_);
        });
        if (stopping_) return;
        // A slot keeps its place while others are pushed and popped.
        slot = &jobs_[started_++];
      }
      Do(*slot, worker);
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        slot->done = true;
      }
      job_done_.notify_one();  // only the taker waits for it
    }
  }

  const Run run_;
  const size_t most_ahead_;
  bool running_ = false;
  size_t waiting_ = 0;  // touched by the taker only
  // Guards everything below.
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable job_done_;
  std::deque<Slot> jobs_;  // submitted, not taken; the oldest first
  size_t started_ = 0;     // of jobs_, those a worker has picked
  bool stopping_ = false;
  // Last: stopped and joined before the rest goes.
  WorkerThreads workers_{[this] { RequestStop(); }};
};

}  // namespace korvada::host
