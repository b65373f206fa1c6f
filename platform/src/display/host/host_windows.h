// The host windows and their thread. SDL's video and events belong to the thread that started
// them, so one thread owns every host window of the process: it shows the frames the window
// thread hands over, and queues the host's input for the window thread to take.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frames.h"
#include "platform/base/locking.h"

namespace kiv::display {

struct Input {
  // Trigger: the trigger key without a code (the codes file gives it); Code, Card, Picture: what
  // was typed for a reader key.
  enum class Kind { Key, Function, Trigger, Code, Card, Picture, Close };
  Kind kind = Kind::Key;
  std::uint32_t code = 0;  // the virtual key or the function key's number
  std::uintptr_t window = 0;  // the frame the input came to
  std::string text;
};

class HostWindows {
 public:
  // wake is called on the host thread whenever input is waiting. A reader key opens an entry in
  // the window's title (Enter hands it over, Escape drops it); with askForCodes false the trigger
  // is handed over at once, without a code. wakeEveryMs > 0: wake is also called that often, so that
  // the window thread paints what other processes changed.
  HostWindows(std::function<void()> wake, bool askForCodes, int wakeEveryMs);
  ~HostWindows();
  HostWindows(const HostWindows&) = delete;
  HostWindows& operator=(const HostWindows&) = delete;

  // The whole set of windows from now on: a frame of a new id opens a host window, an id no
  // longer present closes its window.
  void Show(std::vector<Frame> frames);
  std::vector<Input> TakeInput();
  // Empty while SDL runs; why it could not start otherwise.
  std::string Failure();
  // How many times a host window was drawn anew from a frame handed over.
  std::uint64_t Presented();

 private:
  struct Host;
  void Run();

  std::function<void()> wake_;
  const bool askForCodes_;
  const int wakeEveryMs_;
  kiv::Mutex lock_;
  std::vector<Frame> frames_ KIV_GUARDED_BY(lock_);
  bool framesChanged_ KIV_GUARDED_BY(lock_) = false;
  std::vector<Input> input_ KIV_GUARDED_BY(lock_);
  std::string failure_ KIV_GUARDED_BY(lock_);
  bool stopping_ KIV_GUARDED_BY(lock_) = false;
  std::uint64_t presented_ KIV_GUARDED_BY(lock_) = 0;
  std::uint32_t wakeEvent_ = 0;
  std::thread thread_;
};

}  // namespace kiv::display
