// Who a process is, beyond its reusable pid: the pid plus the kernel's start time of it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace kiv::procid {

struct Identity {
  pid_t pid = 0;
  std::uint64_t startTime = 0;  // clock ticks since boot, /proc/<pid>/stat field 22
};

// The start time of a running process; none when it is gone or a zombie (it has exited and
// dropped its locks and sockets, even if nobody reaped it yet).
std::optional<std::uint64_t> StartTime(pid_t pid);

// The start time of the process the pid names, whatever state its first thread is in: that
// thread may have ended while others of the process still run.
std::optional<std::uint64_t> GroupStartTime(pid_t pid);

// The /proc folder a process is read through while any of its threads runs a program: its own,
// or the folder of a thread still running when its first thread has ended (a kill ends the
// threads one by one, and a program may end its main thread alone). Empty when none runs.
std::filesystem::path RunningView(pid_t pid);

const Identity& Self();

// True while the very process that the identity names still runs.
bool IsRunning(const Identity& who);

}  // namespace kiv::procid
