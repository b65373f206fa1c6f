#include "platform/messages/input_idle.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/clock/clock.h"
#include "platform/process/process.h"
#include "platform/base/unique_fd.h"
#include "platform/clock/wait.h"
#include "process/process_identity.h"
#include "machine/run_paths.h"

namespace kiv::messages {
namespace {

// How often (clock ms) a waiting parent looks for the child's mark.
constexpr std::uint64_t kLookEveryMs = 2;

// <run>/idle/<pid> holds the start time of the process that became idle, so a later process
// with the same pid is not taken for it.
std::string markPath(pid_t pid) { return (kiv::runpaths::Subdir("idle") / std::to_string(pid)).string(); }

bool hasMark(const kiv::procid::Identity& who) {
  UniqueFd fd(::open(markPath(who.pid).c_str(), O_RDONLY | O_CLOEXEC));
  std::uint64_t start = 0;
  return fd && ::read(fd.get(), &start, sizeof start) == sizeof start && start == who.startTime;
}

}  // namespace

void MarkInputIdle() {
  static std::atomic<bool> marked{false};
  if (marked.exchange(true)) return;
  const auto& self = kiv::procid::Self();
  std::string path = markPath(self.pid);
  std::string tmp = path + ".tmp";
  UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!fd) return;
  if (::write(fd.get(), &self.startTime, sizeof self.startTime) == sizeof self.startTime) ::rename(tmp.c_str(), path.c_str());
}

win::DWORD WaitForInputIdle(pid_t pid, win::DWORD timeoutMs) {
  auto start = kiv::procid::StartTime(pid);
  if (!start) return win::WAIT_FAILED;
  const kiv::procid::Identity who{pid, *start};
  const std::uint64_t deadline = kiv::clock::DeadlineAfterTimeout(timeoutMs);
  for (;;) {
    if (hasMark(who)) return win::WAIT_OBJECT_0;
    if (!kiv::procid::IsRunning(who)) return win::WAIT_FAILED;
    if (kiv::clock::NowMs() >= deadline) return win::WAIT_TIMEOUT;
    kiv::clock::Poll(nullptr, 0, std::min(deadline, kiv::clock::DeadlineAfter(kLookEveryMs)));
  }
}

}  // namespace kiv::messages

namespace win {

DWORD WaitForInputIdle(HANDLE process, DWORD timeoutMs) {
  DWORD pid = GetProcessId(process);
  return pid ? kiv::messages::WaitForInputIdle(static_cast<pid_t>(pid), timeoutMs) : WAIT_FAILED;
}

}  // namespace win
