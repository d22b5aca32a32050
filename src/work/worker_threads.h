#pragma once

#include <functional>
#include <thread>
#include <vector>

namespace korvada {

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

  // Starts `count` threads running work(0) to work(count - 1). When one
  // cannot start, those started are stopped and the error is raised.
  void Start(int count, const std::function<void(int)>& work);
  // Asks the workers to return and waits for them; never raises.
  void Stop();

 private:
  std::function<void()> request_stop_;
  std::vector<std::thread> threads_;
};

}  // namespace korvada
