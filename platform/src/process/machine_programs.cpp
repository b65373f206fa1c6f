#include "process/machine_programs.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/machine/machine.h"
#include "platform/process/process.h"
#include "process/process_identity.h"

namespace kiv::process {
namespace {

constexpr char kLockName[] = ".lock";

// <root>/run/programs of an existing machine folder, made as the machine's run folder is: closed
// to other users and this user's own, so that no other user can name a process of theirs a
// program of the machine.
std::filesystem::path RecordsFolder(const std::filesystem::path& root) {
  std::filesystem::path folder = root;
  for (const char* part : {"run", "programs"}) {
    folder /= part;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return {};
  }
  return folder;
}

UniqueFd LockedStarts(const std::filesystem::path& folder, int how) {
  if (folder.empty()) return UniqueFd();
  UniqueFd lock(::open((folder / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock) return lock;
  while (::flock(lock.get(), how) != 0) {
    if (errno != EINTR) return UniqueFd();
  }
  return lock;
}

std::string RecordName(const procid::Identity& who) {
  return std::to_string(who.pid) + "-" + std::to_string(who.startTime);
}

// "<pid>-<start time>", both plain decimal numbers; none for any other name.
std::optional<procid::Identity> ParseRecordName(std::string_view name) {
  procid::Identity who;
  const char* end = name.data() + name.size();
  auto [dash, ec] = std::from_chars(name.data(), end, who.pid);
  if (ec != std::errc{} || who.pid <= 0 || dash == end || *dash != '-') return std::nullopt;
  auto [last, ec2] = std::from_chars(dash + 1, end, who.startTime);
  if (ec2 != std::errc{} || last != end) return std::nullopt;
  return who;
}

bool StillRuns(const procid::Identity& who) {
  return procid::GroupStartTime(who.pid) == who.startTime && !procid::RunningView(who.pid).empty();
}

// The running programs the folder records, this process left out; the records of ended ones go.
std::vector<procid::Identity> RecordedPrograms(const std::filesystem::path& folder) {
  std::vector<procid::Identity> running;
  if (folder.empty()) return running;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return running;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    const auto who = ParseRecordName(name);
    if (!who) continue;
    if (!StillRuns(*who)) {
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    } else if (who->pid != ::getpid()) {
      running.push_back(*who);
    }
  }
  ::closedir(dir);
  return running;
}

// glibc 2.36's <sys/pidfd.h> lacks C++ linkage, so the calls go to the kernel directly.
UniqueFd OpenPidfd(pid_t pid) { return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))); }

}  // namespace

MachineStart::MachineStart(const std::filesystem::path& root) : folder_(RecordsFolder(root)) {
  lock_ = LockedStarts(folder_, LOCK_SH);
}

void MachineStart::Record(pid_t pid) const {
  if (folder_.empty()) return;
  const auto start = procid::GroupStartTime(pid);
  if (!start) return;
  UniqueFd(::open((folder_ / RecordName({pid, *start})).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  // The records of programs that have ended go at every start, also where nobody lists them.
  RecordedPrograms(folder_);
}

std::vector<pid_t> RunningMachinePrograms() {
  std::vector<pid_t> pids;
  for (const procid::Identity& who : RecordedPrograms(RecordsFolder(machine::Current().root))) pids.push_back(who.pid);
  return pids;
}

void EndMachinePrograms() {
  const std::filesystem::path folder = RecordsFolder(machine::Current().root);
  const UniqueFd lock = LockedStarts(folder, LOCK_EX);
  for (const procid::Identity& who : RecordedPrograms(folder)) {
    const UniqueFd pidfd = OpenPidfd(who.pid);
    // Opened by its pid: the process must still be the one the record names.
    if (!pidfd || procid::GroupStartTime(who.pid) != who.startTime) continue;
    if (::syscall(SYS_pidfd_send_signal, pidfd.get(), SIGKILL, nullptr, 0) != 0) continue;
    pollfd ended{pidfd.get(), POLLIN, 0};
    while (::poll(&ended, 1, -1) < 0 && errno == EINTR) {
    }
    ::unlink((folder / RecordName(who)).c_str());
  }
}

}  // namespace kiv::process
