// The power watch: a hidden window of the class "WatchThePowerEventWindow" on its own thread,
// titled "WatchThePowerEventThread", which sets the transport's resumed flag when the terminal
// broadcasts a resume from suspend (WM_POWERBROADCAST with PBT_APMRESUMESUSPEND). A resume
// breaks a running transfer: the connection the printer had is gone.
#pragma once

#include <atomic>
#include <thread>

#include "platform/base/types.h"

namespace prnlib {

class PowerWatch {
 public:
  PowerWatch() = default;
  ~PowerWatch() { Stop(); }
  PowerWatch(const PowerWatch&) = delete;
  PowerWatch& operator=(const PowerWatch&) = delete;

  // Starts the watch once; returns when its window exists (or could not be made).
  void Start(std::atomic<bool>* resumed);
  // Closes the window and waits for the thread to end.
  void Stop();

 private:
  std::thread thread_;
  std::atomic<win::HWND> window_{0};
};

}  // namespace prnlib
