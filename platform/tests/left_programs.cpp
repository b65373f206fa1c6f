#include "left_programs.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace kiv::testing {
namespace {

// The whole of a small /proc file, read with plain calls (the process may end during the read).
std::string ReadProcFile(pid_t pid, const char* name) {
  std::string text;
  const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

struct Stat {
  char state = 0;
  pid_t parent = 0;
};

// State and parent from /proc/<pid>/stat; the name in parentheses may hold blanks and ')'.
bool ReadStat(pid_t pid, Stat& out) {
  const std::string text = ReadProcFile(pid, "stat");
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos || close + 4 >= text.size()) return false;
  out.state = text[close + 2];
  out.parent = static_cast<pid_t>(std::strtol(text.c_str() + close + 4, nullptr, 10));
  return true;
}

bool Running(pid_t pid) {
  Stat s;
  return ReadStat(pid, s) && s.state != 'Z' && s.state != 'X';
}

std::string CommandLine(pid_t pid) {
  std::string line = ReadProcFile(pid, "cmdline");
  while (!line.empty() && line.back() == '\0') line.pop_back();
  std::replace(line.begin(), line.end(), '\0', ' ');
  return line;
}

}  // namespace

std::vector<LeftProgram> RunningDescendants() {
  std::map<pid_t, Stat> table;
  if (DIR* proc = ::opendir("/proc")) {
    while (const dirent* entry = ::readdir(proc)) {
      char* end = nullptr;
      const long pid = std::strtol(entry->d_name, &end, 10);
      Stat s;
      if (end != entry->d_name && *end == '\0' && ReadStat(static_cast<pid_t>(pid), s))
        table[static_cast<pid_t>(pid)] = s;
    }
    ::closedir(proc);
  }
  std::vector<LeftProgram> found;
  std::vector<pid_t> parents{::getpid()};
  while (!parents.empty()) {
    const pid_t parent = parents.back();
    parents.pop_back();
    for (const auto& [pid, s] : table) {
      if (s.parent != parent) continue;
      parents.push_back(pid);
      if (s.state != 'Z' && s.state != 'X') found.push_back({pid, CommandLine(pid)});
    }
  }
  return found;
}

std::vector<LeftProgram> EndPrograms(const std::vector<LeftProgram>& programs) {
  std::vector<LeftProgram> ended;
  for (const LeftProgram& p : programs) {
    if (Running(p.pid) && ::kill(p.pid, SIGKILL) == 0) ended.push_back(p);
  }
  // A killed process closes its files as it ends; its exit status stays for its parent to reap.
  for (int waited = 0; waited < 500; ++waited) {
    if (std::none_of(ended.begin(), ended.end(), [](const LeftProgram& p) { return Running(p.pid); })) break;
    const timespec pause{0, 10'000'000};
    ::nanosleep(&pause, nullptr);
  }
  return ended;
}

}  // namespace kiv::testing
