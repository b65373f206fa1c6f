// Serialises generator runs on one machine: two runs would write the same staging folders,
// transfer scripts and [DATASHEET] entries into each other.
#pragma once

#include "platform/base/unique_fd.h"

namespace kiv::gene {

class RunLock {
 public:
  // Waits until no other run of this machine holds the lock. Without a run folder for the
  // machine's locks the run goes on unlocked.
  RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

 private:
  kiv::UniqueFd fd_;  // closing it releases the lock
};

}  // namespace kiv::gene
