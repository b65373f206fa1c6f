#include "platform/process/toolhelp.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/machine/machine.h"
#include "platform/text/text.h"

namespace kiv::toolhelp {
namespace {

struct Process {
  win::DWORD pid = 0;
  win::DWORD parent = 0;
  win::DWORD threads = 0;
  std::u16string exe;
};

struct Snapshot : handles::Object {
  std::mutex lock;
  std::vector<Process> processes;
  std::size_t next = 0;
};

// The whole of a /proc file; empty when it cannot be read. Read with plain calls: a stream
// throws when the process ends during the read (ESRCH).
std::string ReadAll(const std::filesystem::path& file) {
  std::string text;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// Whether the process (or thread) still runs a program: an ending one has let go of its image.
bool Runs(const std::filesystem::path& proc) {
  std::error_code ec;
  return !std::filesystem::read_symlink(proc / "exe", ec).empty();
}

// Whether the system has laid out the process's environment: a starter goes on as soon as the
// new image replaces the old one, before the image's stack and environment are set up, and until
// then the environment reads empty (the "env_end" field of stat, the 51st, is 0).
bool EnvironmentSetUp(const std::filesystem::path& proc) {
  const std::string stat = ReadAll(proc / "stat");
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return true;  // gone: nothing to wait for
  std::size_t at = close + 2;
  for (int field = 3; field < 51; ++field) {
    at = stat.find(' ', at);
    if (at == std::string::npos) return true;
    ++at;
  }
  return std::strtoull(stat.c_str() + at, nullptr, 10) != 0;
}

// A program just started sets its environment up within microseconds, but on a loaded machine
// its loading may wait for the disk or the CPU far longer; the wait is in host time, as the
// setting up is, and costs nothing for a program that has its environment.
constexpr std::chrono::seconds kEnvironmentSetUpWait{5};

// The process's environment block, once the system has set it up.
std::string EnvironmentOf(const std::filesystem::path& proc) {
  std::string environment = ReadAll(proc / "environ");
  const auto end = std::chrono::steady_clock::now() + kEnvironmentSetUpWait;
  for (int tries = 0; environment.empty() && !EnvironmentSetUp(proc) && Runs(proc); ++tries) {
    if (std::chrono::steady_clock::now() >= end) break;
    if (tries >= 100) ::usleep(10);
    else sched_yield();
    environment = ReadAll(proc / "environ");
  }
  return environment;
}

// The machine a process belongs to: its KIV_ROOT; empty without one. Never its working folder:
// a process of the user that merely stands in a machine's folder is none of the machine's.
std::filesystem::path MachineOf(const std::filesystem::path& proc) {
  const std::string environment = EnvironmentOf(proc);
  std::size_t at = 0;
  while (at < environment.size()) {
    const std::size_t end = environment.find('\0', at);
    const std::string_view entry(environment.data() + at, (end == std::string::npos ? environment.size() : end) - at);
    if (entry.starts_with("KIV_ROOT=") && entry.size() > 9) return entry.substr(9);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return {};
}

bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a.empty()) return false;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

std::u16string ExeName(const std::filesystem::path& proc) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink(proc / "exe", ec);
  if (ec) return {};
  std::string name = exe.filename().string();
  if (const auto deleted = name.rfind(" (deleted)"); deleted != std::string::npos) name.resize(deleted);
  if (name.find('.') == std::string::npos) name += ".exe";
  return kiv::text::Utf8ToUtf16(name);
}

// The /proc folder a process is read through. A process lives until its last thread ends, and
// its first thread may end before the others (a kill ends them one by one, and a program may end
// its main thread alone): the folder of a thread that still runs then. Empty when none runs.
std::filesystem::path RunningView(const std::filesystem::path& proc) {
  std::error_code ec;
  if (Runs(proc)) return proc;
  for (const auto& task : std::filesystem::directory_iterator(proc / "task", ec)) {
    if (Runs(task.path())) return task.path();
  }
  return {};
}

void Fill(const Process& p, win::PROCESSENTRY32W& entry) {
  entry.cntUsage = 1;
  entry.th32ProcessID = p.pid;
  entry.th32ParentProcessID = p.parent;
  entry.cntThreads = p.threads;
  const std::size_t n = std::min<std::size_t>(p.exe.size(), win::MAX_PATH - 1);
  std::copy_n(p.exe.begin(), n, entry.szExeFile);
  entry.szExeFile[n] = u'\0';
}

win::BOOL Take(win::HANDLE h, win::PROCESSENTRY32W* entry, bool first) {
  const auto snapshot = handles::Get<Snapshot>(h);
  if (!snapshot) {
    win::SetLastError(win::ERROR_INVALID_HANDLE);
    return win::FALSE;
  }
  if (entry == nullptr || entry->dwSize < sizeof(win::PROCESSENTRY32W)) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return win::FALSE;
  }
  std::lock_guard lock(snapshot->lock);
  if (first) snapshot->next = 0;
  if (snapshot->next >= snapshot->processes.size()) {
    win::SetLastError(win::ERROR_NO_MORE_FILES);
    return win::FALSE;
  }
  Fill(snapshot->processes[snapshot->next++], *entry);
  return win::TRUE;
}

}  // namespace
}  // namespace kiv::toolhelp

namespace win {

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD) {
  if ((flags & TH32CS_SNAPPROCESS) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto snapshot = std::make_shared<kiv::toolhelp::Snapshot>();
  const auto machine = kiv::machine::Current().root;
  const pid_t self = ::getpid();
  std::error_code ec;
  for (const auto& dir : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = dir.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    struct stat st {};
    if (::stat(dir.path().c_str(), &st) != 0 || st.st_uid != ::geteuid()) continue;
    const auto pid = static_cast<pid_t>(std::atoi(name.c_str()));
    const std::filesystem::path view = kiv::toolhelp::RunningView(dir.path());
    if (view.empty()) continue;  // ended
    if (pid != self && !kiv::toolhelp::SameFolder(kiv::toolhelp::MachineOf(view), machine)) continue;
    kiv::toolhelp::Process p;
    p.pid = static_cast<DWORD>(pid);
    p.exe = kiv::toolhelp::ExeName(view);
    if (p.exe.empty()) continue;  // ended meanwhile
    const std::string status = kiv::toolhelp::ReadAll(dir.path() / "status");
    for (const char* field : {"PPid:", "Threads:"}) {
      const auto at = status.find(field);
      const DWORD value = at == std::string::npos ? 0 : static_cast<DWORD>(std::atol(status.c_str() + at + std::strlen(field)));
      (field[0] == 'P' ? p.parent : p.threads) = value;
    }
    snapshot->processes.push_back(std::move(p));
  }
  return kiv::handles::Insert(std::move(snapshot));
}

BOOL Process32First(HANDLE snapshot, PROCESSENTRY32W* entry) { return kiv::toolhelp::Take(snapshot, entry, true); }
BOOL Process32Next(HANDLE snapshot, PROCESSENTRY32W* entry) { return kiv::toolhelp::Take(snapshot, entry, false); }
BOOL CloseToolhelp32Snapshot(HANDLE snapshot) { return CloseHandle(snapshot); }

}  // namespace win
