// Who a process is, beyond its reusable pid: the pid plus the kernel's start time of it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace kiv::procid {

struct Identity {
  pid_t pid = 0;
  std::uint64_t startTime = 0;  // clock ticks since boot, /proc/<pid>/stat field 22
};

// The start time of a running process; none when it is gone or a zombie (it has exited and
// dropped its locks and sockets, even if nobody reaped it yet).
std::optional<std::uint64_t> StartTime(pid_t pid);

const Identity& Self();

// True while the very process that the identity names still runs.
bool IsRunning(const Identity& who);

}  // namespace kiv::procid
