// The terminal runs the scanning thread, and the caller of a scan capture while it captures, at
// real-time priority 149 so that no scan is missed. Here a raised nice value of the thread stands
// for it. Without the right to raise it the thread keeps its priority: reading goes on, only
// less promptly on a loaded machine.
#pragma once

namespace kiv::lzrmw {

// Raises the calling thread for the rest of its life.
void RaiseThisThread();

// Raises the calling thread while it lives and restores the old priority after.
class RaisedPriority {
 public:
  RaisedPriority();
  ~RaisedPriority();
  RaisedPriority(const RaisedPriority&) = delete;
  RaisedPriority& operator=(const RaisedPriority&) = delete;

 private:
  int old_ = 0;
  bool raised_ = false;
};

}  // namespace kiv::lzrmw
