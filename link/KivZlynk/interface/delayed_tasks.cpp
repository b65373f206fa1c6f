#include "delayed_tasks.h"

#include "platform/clock/clock.h"

namespace kiv::zly {

DelayedTasks::DelayedTasks() {
  worker_ = std::thread([this, reservation = kiv::clock::Participant::Reserve()]() mutable {
    kiv::clock::Participant participant(std::move(reservation));
    Run();
  });
}

void DelayedTasks::Post(std::uint32_t delayMs, std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stop_) return;
    tasks_.emplace(kiv::clock::DeadlineAfter(delayMs), std::move(task));
  }
  changed_.notify_all();
}

void DelayedTasks::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    tasks_.clear();
  }
  changed_.notify_all();
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void DelayedTasks::Run() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    const std::uint64_t next = tasks_.empty() ? kiv::clock::kNever : tasks_.begin()->first;
    kiv::clock::WaitUntil(lock, changed_, next, [&] {
      return stop_ || (!tasks_.empty() && tasks_.begin()->first < next) || kiv::clock::NowMs() >= next;
    });
    if (stop_) break;
    if (tasks_.empty() || kiv::clock::NowMs() < tasks_.begin()->first) continue;
    auto task = std::move(tasks_.begin()->second);
    tasks_.erase(tasks_.begin());
    lock.unlock();
    task();
    lock.lock();
  }
}

}  // namespace kiv::zly
