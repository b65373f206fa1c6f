// A short wait kept awake, for hand-overs between two threads that both run.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/clock/clock.h"

namespace kiv::clock {

// Before a wait that is usually a short hand-over between two running threads (a message
// posted to a thread that just asked for one, the next scan of a laser): watches ready() for up
// to spinNs of host time, so that neither side pays for putting a thread to sleep and waking
// it. Never on the virtual clock, whose time a spinning thread would hold still. True when
// ready() held; the caller then skips its wait.
template <class Ready>
bool SpinBriefly(Ready ready, std::uint64_t spinNs) {
  if (CurrentMode() == Mode::Virtual) return false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::nanoseconds(spinNs);
  for (;;) {
    // No pause instruction: in a virtual machine a pause loop makes the host take the CPU away.
    for (int i = 0; i < 64; ++i)
      if (ready()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
  }
}

}  // namespace kiv::clock
