#include "platform/process/toolhelp.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/text/text.h"
#include "process/machine_programs.h"
#include "process/process_identity.h"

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

std::u16string ExeName(const std::filesystem::path& proc) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink(proc / "exe", ec);
  if (ec) return {};
  std::string name = exe.filename().string();
  if (const auto deleted = name.rfind(" (deleted)"); deleted != std::string::npos) name.resize(deleted);
  if (name.find('.') == std::string::npos) name += ".exe";
  return kiv::text::Utf8ToUtf16(name);
}

// The entry of a running process; none when it has ended meanwhile.
std::optional<Process> Entry(pid_t pid) {
  const std::filesystem::path view = kiv::procid::RunningView(pid);
  if (view.empty()) return std::nullopt;
  Process p;
  p.pid = static_cast<win::DWORD>(pid);
  p.exe = ExeName(view);
  if (p.exe.empty()) return std::nullopt;
  const std::string status = ReadAll("/proc/" + std::to_string(pid) + "/status");
  for (const char* field : {"PPid:", "Threads:"}) {
    const auto at = status.find(field);
    const win::DWORD value = at == std::string::npos ? 0 : static_cast<win::DWORD>(std::atol(status.c_str() + at + std::strlen(field)));
    (field[0] == 'P' ? p.parent : p.threads) = value;
  }
  return p;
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
  std::vector<pid_t> pids = kiv::process::RunningMachinePrograms();
  pids.push_back(::getpid());
  std::sort(pids.begin(), pids.end());
  for (const pid_t pid : pids) {
    if (auto entry = kiv::toolhelp::Entry(pid)) snapshot->processes.push_back(std::move(*entry));
  }
  return kiv::handles::Insert(std::move(snapshot));
}

BOOL Process32First(HANDLE snapshot, PROCESSENTRY32W* entry) { return kiv::toolhelp::Take(snapshot, entry, true); }
BOOL Process32Next(HANDLE snapshot, PROCESSENTRY32W* entry) { return kiv::toolhelp::Take(snapshot, entry, false); }
BOOL CloseToolhelp32Snapshot(HANDLE snapshot) { return CloseHandle(snapshot); }

}  // namespace win
