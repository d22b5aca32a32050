#pragma once

#include <functional>
#include <thread>
#include <vector>

namespace korvada::host {

// The threads of a pool of workers. Declared as the owner's last member,
// it stops and joins them before the state they share goes away.
class WorkerThreads {
 public:
  // `request_stop` tells the workers to return; it is called once, by Stop.
  explicit WorkerThreads(std::function<void()> request_stop)
      : request_stop_(std::move(request_stop)) {}
  ~WorkerThreads() { Stop(); }
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // Starts up to `count` threads running work(0), work(1) and so on, and
  // returns how many started: when the host cannot start one, the rest are
  // not tried, and the owner shares the work among those that run (none,
  // perhaps). `work` must raise nothing: what fails in it (a failed
  // allocation too) is carried to the owner's thread and raised there.
  int Start(int count, const std::function<void(int)>& work);
  // Asks the workers to return and waits for them; never raises.
  void Stop();

 private:
  std::function<void()> request_stop_;
  std::vector<std::thread> threads_;
};

}  // namespace korvada::host
