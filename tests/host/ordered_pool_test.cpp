#include "host/ordered_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace korvada::host {
namespace {

struct Job {
  int number = 0;
  int worker = -1;  // who did it
  std::string result;
};

TEST(OrderedPool, HandsJobsBackInTheOrderSubmittedAndCarriesWhatTheyRaise) {
  // No worker (the taker does each job), one, and four, where the first job
  // is held until the next three are done, so that they end out of order.
  for (const int threads : {0, 1, 4}) {
    SCOPED_TRACE(threads);
    std::mutex mutex;
    std::condition_variable later_done;
    int done_after_first = 0;
    OrderedPool<Job> pool([&](Job& job, int worker) {
      if (threads == 4 && job.number == 0) {
        std::unique_lock<std::mutex> lock(mutex);
        later_done.wait(lock, [&] { return done_after_first == 3; });
      }
      job.worker = worker;
      if (job.number % 5 == 4)
        throw std::runtime_error(std::to_string(job.number));
      job.result = "job " + std::to_string(job.number);
      if (threads == 4 && job.number >= 1 && job.number <= 3) {
        {
          const std::lock_guard<std::mutex> lock(mutex);
          ++done_after_first;
        }
        later_done.notify_all();
      }
    });
    // Some submitted before the workers start, some after.
    for (int n = 0; n < 10; ++n) pool.Submit(Job{n, -1, {}});
    pool.Start(threads);
    EXPECT_EQ(pool.running(), threads > 0);
    for (int n = 10; n < 20; ++n) pool.Submit(Job{n, -1, {}});
    EXPECT_EQ(pool.waiting(), 20u);
    for (int n = 0; n < 20; ++n) {
      if (n % 5 == 4) {
        try {
          pool.TakeNext();
          ADD_FAILURE() << "job " << n << " raised nothing";
        } catch (const std::runtime_error& error) {
          EXPECT_EQ(error.what(), std::to_string(n));
        }
        continue;
      }
      const Job job = pool.TakeNext();
      EXPECT_EQ(job.number, n);
      EXPECT_EQ(job.result, "job " + std::to_string(n));
      EXPECT_GE(job.worker, 0);
      EXPECT_LT(job.worker, std::max(threads, 1));
    }
    EXPECT_EQ(pool.waiting(), 0u);
  }
}

TEST(OrderedPool, StartsNoMoreThanTheBoundAheadOfWhatIsTaken) {
  constexpr size_t kBound = 3;
  constexpr int kJobs = 40;
  std::atomic<int> started{0};
  std::atomic<int> takes_begun{0};
  OrderedPool<Job> pool(
      [&](Job& job, int) {
        started.fetch_add(1);
        // Recorded as it starts: how many takes had begun by then.
        job.worker = takes_begun.load();
      },
      kBound);
  for (int n = 0; n < kJobs; ++n) pool.Submit(Job{n, -1, {}});
  pool.Start(4);
  // Let the workers run as far as they would before anything is taken.
  while (started.load() < static_cast<int>(kBound)) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(started.load(), static_cast<int>(kBound));
  for (int n = 0; n < kJobs; ++n) {
    takes_begun.fetch_add(1);
    const Job job = pool.TakeNext();
    ASSERT_EQ(job.number, n);
    // Job n may start once job n - kBound was taken.
    EXPECT_GE(job.worker, n - static_cast<int>(kBound) + 1) << n;
  }
}

TEST(OrderedPool, StopsWithJobsLeftAndWaitsForThoseBeingDone) {
  std::atomic<int> started{0};
  std::atomic<int> finished{0};
  {
    OrderedPool<Job> pool(
        [&](Job&, int) {
          started.fetch_add(1);
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          finished.fetch_add(1);
        },
        2);
    pool.Start(4);
    for (int n = 0; n < 100; ++n) pool.Submit(Job{n, -1, {}});
    EXPECT_EQ(pool.TakeNext().number, 0);
    while (started.load() < 2) std::this_thread::yield();
  }
  // Joined: each job begun is done, and the rest were never begun.
  EXPECT_EQ(finished.load(), started.load());
  EXPECT_LE(started.load(), 3);
}

}  // namespace
}  // namespace korvada::host
