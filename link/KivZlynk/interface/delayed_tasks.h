// Small jobs run after a delay on one worker thread of the platform clock: the library's
// delayed notifications. The worker is joined by Stop, so nothing runs after it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace kiv::zly {

class DelayedTasks {
 public:
  DelayedTasks();
  ~DelayedTasks() { Stop(); }
  DelayedTasks(const DelayedTasks&) = delete;
  DelayedTasks& operator=(const DelayedTasks&) = delete;

  void Post(std::uint32_t delayMs, std::function<void()> task);
  // Runs nothing more (pending jobs are dropped) and joins the worker.
  void Stop();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::multimap<std::uint64_t, std::function<void()>> tasks_;
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace kiv::zly
