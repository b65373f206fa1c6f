#include "platform/process/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/text/commandline.h"
#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/machine/machine.h"
#include "platform/text/text.h"
#include "platform/base/unique_fd.h"
#include "platform/clock/wait.h"
#include "process/machine_programs.h"

extern char** environ;

namespace kiv::process {
namespace {

constexpr int kChildResultFd = 3;
constexpr std::string_view kResultFdVar = "KIV_RESULT_FD";
constexpr std::string_view kCommandLineVar = "KIV_COMMAND_LINE";

// What the parent passed; taken while the library loads, before main and before any thread.
struct Inherited {
  int resultFd = -1;
  std::optional<std::string> commandLine;
};

// "<fd>:<parent pid>": the pid keeps a grandchild that inherited the variable (through a
// program that is not ours) from writing its code into a pipe meant for its grandparent.
int ParseResultFd(std::string_view value) {
  int fd = -1;
  pid_t parent = 0;
  const char* end = value.data() + value.size();
  auto [p, ec] = std::from_chars(value.data(), end, fd);
  if (ec != std::errc{} || p == end || *p != ':') return -1;
  auto [q, ec2] = std::from_chars(p + 1, end, parent);
  if (ec2 != std::errc{} || q != end || parent != ::getppid()) return -1;
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return -1;
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

Inherited TakeInherited() {
  Inherited in;
  const std::string resultVar(kResultFdVar), lineVar(kCommandLineVar);
  if (const char* value = std::getenv(resultVar.c_str())) {
    in.resultFd = ParseResultFd(value);
    ::unsetenv(resultVar.c_str());
  }
  if (const char* value = std::getenv(lineVar.c_str())) {
    in.commandLine = value;
    ::unsetenv(lineVar.c_str());
  }
  return in;
}

const Inherited g_inherited = TakeInherited();

struct SignalCode {
  int signal;
  std::uint32_t code;
};
constexpr std::array<SignalCode, 6> kSignalCodes{{
    {SIGSEGV, 0xC0000005u},  // access violation
    {SIGILL, 0xC000001Du},   // illegal instruction
    {SIGFPE, 0xC0000094u},   // integer division by zero
    {SIGBUS, 0xC0000006u},   // in-page error
    {SIGABRT, 3u},           // abort()
    {SIGINT, 0xC000013Au},   // Ctrl+C
}};
constexpr std::uint32_t kKilledCode = 1;

// The kernel's exit information of a process we are not the parent of (Linux 6.15+).
struct PidfdInfo {
  std::uint64_t mask;
  std::uint64_t cgroupid;
  std::uint32_t pid, tgid, ppid, ruid, rgid, euid, egid, suid, sgid, fsuid, fsgid;
  std::int32_t exitCode;
};
static_assert(sizeof(PidfdInfo) == 64, "the first published layout");
constexpr unsigned long kPidfdGetInfo = _IOWR(0xFF, 11, PidfdInfo);
constexpr std::uint64_t kPidfdInfoExit = 1u << 3;

std::optional<int> WaitStatusFromPidfd(int pidfd) {
  PidfdInfo info{};
  info.mask = kPidfdInfoExit;
  if (::ioctl(pidfd, kPidfdGetInfo, &info) != 0 || (info.mask & kPidfdInfoExit) == 0) return std::nullopt;
  return info.exitCode;
}

// glibc 2.36's <sys/pidfd.h> lacks C++ linkage, so the calls go to the kernel directly.
int PidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }  // always close-on-exec
int PidfdKill(int pidfd) { return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0)); }

class ProcessState;

// Children started here, by pid, until reaped; and children whose handles all closed before
// they ended, reaped when the next child starts so that they do not pile up as zombies.
struct Children {
  std::mutex mutex;
  std::map<pid_t, std::weak_ptr<ProcessState>> live;
  std::vector<std::pair<pid_t, UniqueFd>> orphans;
};

Children& children() {
  static Children* c = new Children;  // never destroyed: handles may close during teardown
  return *c;
}

bool Reap(int pidfd, siginfo_t* info, bool keepZombie) {
  siginfo_t si{};
  const int options = WEXITED | WNOHANG | (keepZombie ? WNOWAIT : 0);
  if (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd), &si, options) != 0 || si.si_pid == 0)
    return false;
  if (info != nullptr) *info = si;
  return true;
}

class ProcessState {
 public:
  ProcessState(pid_t pid, UniqueFd pidfd, UniqueFd resultFd, bool startedHere)
      : pid_(pid), pidfd_(std::move(pidfd)), resultFd_(std::move(resultFd)), startedHere_(startedHere) {}

  ~ProcessState() {
    if (!startedHere_ || reaped_) return;
    Children& c = children();
    std::lock_guard lock(c.mutex);
    if (auto it = c.live.find(pid_); it != c.live.end() && it->second.expired()) c.live.erase(it);
    if (!Reap(pidfd_.get(), nullptr, false)) c.orphans.emplace_back(pid_, std::move(pidfd_));
  }

  pid_t pid() const { return pid_; }
  int pidfd() const { return pidfd_.get(); }

  // Never blocks: true once the process has ended.
  bool Ended() {
    std::lock_guard lock(mutex_);
    if (!ended_) {
      pollfd fd{pidfd_.get(), POLLIN, 0};
      if (::poll(&fd, 1, 0) <= 0) return false;
      ended_ = true;
    }
    if (!code_) Collect();
    return true;
  }

  std::optional<std::uint32_t> ExitCode() {
    if (!Ended()) return win::STILL_ACTIVE;
    std::lock_guard lock(mutex_);
    return code_;
  }

  bool Terminate(std::uint32_t code) {
    if (Ended()) return false;
    std::lock_guard lock(mutex_);
    terminatedWith_ = code;
    return PidfdKill(pidfd_.get()) == 0;
  }

 private:
  void Collect() {
    siginfo_t si{};
    if (Reap(pidfd_.get(), &si, !startedHere_)) {
      if (si.si_code == CLD_EXITED)
        code_ = FromExit(si.si_status);
      else
        code_ = FromSignal(si.si_status);
      if (startedHere_) Forget();
    } else if (auto status = WaitStatusFromPidfd(pidfd_.get())) {
      code_ = WIFEXITED(*status) ? FromExit(WEXITSTATUS(*status)) : FromSignal(WTERMSIG(*status));
    } else if (terminatedWith_) {
      code_ = terminatedWith_;
    }
  }

  std::uint32_t FromExit(int status) {
    std::array<unsigned char, 4> bytes{};
    if (resultFd_ && ::read(resultFd_.get(), bytes.data(), bytes.size()) == 4)
      return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    return static_cast<std::uint32_t>(status) & 0xFF;
  }

  std::uint32_t FromSignal(int signal) {
    if (signal == SIGKILL && terminatedWith_) return *terminatedWith_;
    return ExitCodeOfSignal(signal);
  }

  // Reaped: the pid may now be reused, so OpenProcess must no longer find this state by it.
  void Forget() {
    reaped_ = true;
    Children& c = children();
    std::lock_guard lock(c.mutex);
    if (auto it = c.live.find(pid_); it != c.live.end()) c.live.erase(it);
  }

  const pid_t pid_;
  UniqueFd pidfd_;
  UniqueFd resultFd_;
  const bool startedHere_;
  std::mutex mutex_;
  bool ended_ = false;
  bool reaped_ = false;
  std::optional<std::uint32_t> code_;
  std::optional<std::uint32_t> terminatedWith_;
};

struct ProcessObject : handles::Waitable {
  explicit ProcessObject(std::shared_ptr<ProcessState> s) : state(std::move(s)) {}

  win::DWORD Wait(win::DWORD timeoutMs) override {
    const std::uint64_t deadline = clock::DeadlineAfterTimeout(timeoutMs);
    for (;;) {
      if (state->Ended()) return win::WAIT_OBJECT_0;
      pollfd fd{state->pidfd(), POLLIN, 0};
      const int ready = clock::Poll(&fd, 1, deadline);
      if (ready == 0) return state->Ended() ? win::WAIT_OBJECT_0 : win::WAIT_TIMEOUT;
      if (ready < 0) {
        win::SetLastError(win::ErrorFromErrno(errno));
        return win::WAIT_FAILED;
      }
    }
  }
  int ReadyFd() const override { return state->pidfd(); }

  std::shared_ptr<ProcessState> state;
};

void ReapOrphans() {
  Children& c = children();
  std::lock_guard lock(c.mutex);
  std::erase_if(c.orphans, [](const auto& orphan) { return Reap(orphan.second.get(), nullptr, false); });
}

bool EndsWithExe(std::u16string_view name) {
  return name.size() > 4 && text::EqualsNoCase(name.substr(name.size() - 4), u".exe");
}

bool IsExecutableFile(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A Windows path text or host path naming a folder, for the child's working directory.
std::optional<std::filesystem::path> FolderOf(std::u16string_view text) {
  if (text.empty()) return std::nullopt;
  const auto path = HostPathOf(text);
  std::error_code ec;
  if (!path || !std::filesystem::is_directory(*path, ec)) return std::nullopt;
  return path;
}

std::u16string OurCurrentDirectory() {
  std::u16string text(win::MAX_PATH, u'\0');
  win::DWORD length = win::GetCurrentDirectory(static_cast<win::DWORD>(text.size()), text.data());
  if (length >= text.size()) {  // too small: length is the size needed
    text.resize(length);
    length = win::GetCurrentDirectory(static_cast<win::DWORD>(text.size()), text.data());
  }
  text.resize(length < text.size() ? length : 0);
  return text;
}

std::vector<std::u16string> OwnArgv() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::u16string> argv;
  std::size_t start = 0;
  while (start < raw.size()) {
    std::size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    argv.push_back(text::Utf8ToUtf16(std::string_view(raw).substr(start, end - start)));
    start = end + 1;
  }
  return argv;
}

// The machine a child belongs to: the one KIV_ROOT names in our environment, else ours. A
// program started by a machine's program belongs to that machine even when ours came from the
// working folder.
std::filesystem::path ChildMachineRoot() {
  const char* named = std::getenv("KIV_ROOT");
  if (named == nullptr || *named == '\0') return machine::Current().root;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(named, ec);
  return ec ? std::filesystem::path(named) : absolute.lexically_normal();
}

// The child's environment: ours, with its machine, this child's result pipe and command line.
std::vector<std::string> ChildEnvironment(std::u16string_view commandLine, const std::filesystem::path& root) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with(std::string(kResultFdVar) + "=") || entry.starts_with(std::string(kCommandLineVar) + "=") ||
        entry.starts_with("KIV_ROOT="))
      continue;
    env.emplace_back(entry);
  }
  env.push_back("KIV_ROOT=" + root.string());
  env.push_back(std::string(kResultFdVar) + "=" + std::to_string(kChildResultFd) + ":" + std::to_string(::getpid()));
  env.push_back(std::string(kCommandLineVar) + "=" + text::Utf16ToUtf8(commandLine));
  return env;
}

std::vector<char*> PointersOf(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

// On a terminal a command line holds the arguments alone, never the program's name.
bool ArgumentsOnly() { return machine::Current().kind == machine::Kind::Terminal; }

// Starts the program; the child's end of the result pipe becomes its fd 3 and every other
// descriptor above 2 is closed, whatever flags the parent's descriptors carry.
std::shared_ptr<ProcessState> Spawn(const std::filesystem::path& program, const std::vector<std::u16string>& argv,
                                    std::u16string_view commandLine, const std::filesystem::path* folder) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return nullptr;
  UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
  if (writeEnd.get() == kChildResultFd) writeEnd.reset(::fcntl(writeEnd.get(), F_DUPFD_CLOEXEC, kChildResultFd + 1));
  if (!writeEnd || ::fcntl(readEnd.get(), F_SETFL, O_NONBLOCK) != 0) return nullptr;

  SpawnSetup setup;
  posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.get(), kChildResultFd);
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, kChildResultFd + 1);
  if (folder != nullptr) posix_spawn_file_actions_addchdir_np(&setup.actions, folder->c_str());
  // Windows programs know no signals: the child starts with default actions and none blocked,
  // whatever this process ignores or blocks.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawnattr_setsigdefault(&setup.attributes, &all);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> args;
  for (const auto& a : argv) args.push_back(text::Utf16ToUtf8(a));
  const std::filesystem::path root = ChildMachineRoot();
  std::vector<std::string> env = ChildEnvironment(commandLine, root);
  std::vector<char*> argp = PointersOf(args), envp = PointersOf(env);

  // The child is one of its machine's programs: recorded before anyone can list the machine's
  // programs without it (see machine_programs.h).
  const MachineStart start(root);
  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argp.data(), envp.data());
  if (error != 0) {
    errno = error;
    return nullptr;
  }
  start.Record(pid);
  writeEnd.reset();
  UniqueFd pidfd(PidfdOpen(pid));
  if (!pidfd) {
    const int openError = errno;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    errno = openError;
    return nullptr;
  }
  auto state = std::make_shared<ProcessState>(pid, std::move(pidfd), std::move(readEnd), true);
  Children& c = children();
  std::lock_guard lock(c.mutex);
  c.live[pid] = state;
  return state;
}

std::shared_ptr<ProcessState> StateOf(win::HANDLE handle) {
  auto object = handles::Get<ProcessObject>(handle);
  if (!object) {
    win::SetLastError(win::ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return object->state;
}

}  // namespace

std::filesystem::path ExecutablePath() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec);
}

std::filesystem::path ProgramFolder() { return ExecutablePath().parent_path(); }

std::optional<std::filesystem::path> HostPathOf(std::u16string_view text) {
  if (text.starts_with(u'/')) return text::Utf16ToUtf8(text);
  return machine::ToHostPath(text);
}

std::filesystem::path FindInFolder(const std::filesystem::path& folder, std::u16string_view name) {
  std::error_code ec;
  const std::filesystem::path exact = folder / text::Utf16ToUtf8(name);
  if (std::filesystem::exists(exact, ec)) return exact;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (text::EqualsNoCase(text::Utf8ToUtf16(entry.path().filename().string()), name)) return entry.path();
  return {};
}

std::filesystem::path FindProgram(std::u16string_view name, win::DWORD* error) {
  auto fail = [error](win::DWORD code) {
    if (error != nullptr) *error = code;
    return std::filesystem::path();
  };
  if (name.empty()) return fail(win::ERROR_FILE_NOT_FOUND);
  std::vector<std::u16string> names{std::u16string(name)};
  if (EndsWithExe(name)) names.emplace_back(name.substr(0, name.size() - 4));

  if (name.find_first_of(u"\\/:") == std::u16string_view::npos) {
    for (const auto& candidate : names)
      if (auto path = FindInFolder(ProgramFolder(), candidate); !path.empty() && IsExecutableFile(path)) return path;
    return fail(win::ERROR_FILE_NOT_FOUND);
  }
  win::DWORD missing = win::ERROR_PATH_NOT_FOUND;
  for (const auto& candidate : names) {
    const auto path = HostPathOf(candidate);
    if (!path) continue;
    if (IsExecutableFile(*path)) return *path;
    missing = win::ERROR_FILE_NOT_FOUND;
  }
  return fail(missing);
}

void ExitProcess(std::uint32_t code) {
  std::cout.flush();
  std::cerr.flush();
  std::clog.flush();
  std::fflush(nullptr);
  if (g_inherited.resultFd >= 0) {
    ::signal(SIGPIPE, SIG_IGN);  // a parent that stopped listening must not change the exit
    const std::array<unsigned char, 4> bytes{static_cast<unsigned char>(code), static_cast<unsigned char>(code >> 8),
                                             static_cast<unsigned char>(code >> 16),
                                             static_cast<unsigned char>(code >> 24)};
    while (::write(g_inherited.resultFd, bytes.data(), bytes.size()) < 0 && errno == EINTR) {
    }
  }
  const int status = (code & 0xFF) == 0 && code != 0 ? 255 : static_cast<int>(code & 0xFF);
  ::_exit(status);
}

std::uint32_t ExitCodeOfSignal(int signal) {
  for (const auto& s : kSignalCodes)
    if (s.signal == signal) return s.code;
  return kKilledCode;
}

}  // namespace kiv::process

namespace win {

BOOL CreateProcess(LPCWSTR applicationName, LPWSTR commandLine, const void*, const void*, BOOL, DWORD, const void*,
                   LPCWSTR currentDirectory, STARTUPINFOW*, PROCESS_INFORMATION* processInformation) {
  using namespace kiv::process;
  if (processInformation == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string line = commandLine != nullptr ? commandLine : u"";
  const bool named = applicationName != nullptr && *applicationName != u'\0';
  std::vector<std::u16string> argv;
  if (named && ArgumentsOnly()) {
    // A terminal's command line holds the arguments alone; the program still comes first in argv.
    argv = SplitArguments(line);
    argv.insert(argv.begin(), applicationName);
  } else {
    if (!line.empty()) argv = SplitCommandLine(line);
    if (argv.empty()) {
      argv = {named ? applicationName : u""};
      line = JoinCommandLine(argv);
    }
  }
  const std::u16string programName = named ? applicationName : argv[0];

  DWORD error = ERROR_FILE_NOT_FOUND;
  const std::filesystem::path program = FindProgram(programName, &error);
  if (program.empty()) {
    SetLastError(error);
    return FALSE;
  }
  std::optional<std::filesystem::path> folder;
  if (currentDirectory != nullptr && *currentDirectory != u'\0') {
    folder = FolderOf(currentDirectory);
    if (!folder) {
      SetLastError(ERROR_DIRECTORY);
      return FALSE;
    }
  } else {
    folder = FolderOf(OurCurrentDirectory());  // the child inherits our Windows current directory
  }

  ReapOrphans();
  auto state = Spawn(program, argv, line, folder ? &*folder : nullptr);
  if (!state) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  const DWORD pid = static_cast<DWORD>(state->pid());
  auto object = std::make_shared<ProcessObject>(std::move(state));
  processInformation->hProcess = kiv::handles::Insert(object);
  processInformation->hThread = kiv::handles::Insert(object);
  processInformation->dwProcessId = pid;
  processInformation->dwThreadId = pid;
  return TRUE;
}

HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
  using namespace kiv::process;
  const auto pid = static_cast<pid_t>(processId);
  if (pid <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::shared_ptr<ProcessState> state;
  {
    Children& c = children();
    std::lock_guard lock(c.mutex);
    if (auto it = c.live.find(pid); it != c.live.end()) state = it->second.lock();
  }
  if (!state) {
    kiv::UniqueFd pidfd(PidfdOpen(pid));
    if (!pidfd) {
      SetLastError(errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
      return 0;
    }
    state = std::make_shared<ProcessState>(pid, std::move(pidfd), kiv::UniqueFd(), false);
  }
  return kiv::handles::Insert(std::make_shared<ProcessObject>(std::move(state)));
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode) {
  auto state = kiv::process::StateOf(process);
  if (!state) return FALSE;
  if (exitCode == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto code = state->ExitCode();
  if (!code) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  *exitCode = *code;
  return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  auto state = kiv::process::StateOf(process);
  if (!state) return FALSE;
  if (!state->Terminate(exitCode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

DWORD GetProcessId(HANDLE process) {
  auto state = kiv::process::StateOf(process);
  return state ? static_cast<DWORD>(state->pid()) : 0;
}

void ExitProcess(UINT exitCode) { kiv::process::ExitProcess(exitCode); }

LPWSTR GetCommandLine() {
  static std::u16string line = [] {
    using namespace kiv::process;
    std::vector<std::u16string> argv = OwnArgv();
    const bool argumentsOnly = ArgumentsOnly() && !argv.empty();
    if (argumentsOnly) argv.erase(argv.begin());
    if (const auto& given = g_inherited.commandLine) {
      std::u16string text = kiv::text::Utf8ToUtf16(*given);
      if ((argumentsOnly ? SplitArguments(text) : SplitCommandLine(text)) == argv) return text;
    }
    return argumentsOnly ? JoinArguments(argv) : JoinCommandLine(argv);
  }();
  return line.data();
}

}  // namespace win
