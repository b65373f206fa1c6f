#include "process/process_identity.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/base/unique_fd.h"

namespace kiv::procid {

namespace {

struct StatFields {
  char state = 0;
  std::uint64_t startTime = 0;
};

std::optional<StatFields> ReadStat(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  std::array<char, 64> path{};
  std::snprintf(path.data(), path.size(), "/proc/%d/stat", static_cast<int>(pid));
  UniqueFd fd(::open(path.data(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  std::array<char, 1024> buf{};
  ssize_t n = ::read(fd.get(), buf.data(), buf.size() - 1);
  if (n <= 0) return std::nullopt;
  std::string_view stat(buf.data(), static_cast<size_t>(n));
  // The command name in parentheses may itself hold blanks and parentheses.
  size_t close = stat.rfind(')');
  if (close == std::string_view::npos || close + 2 >= stat.size()) return std::nullopt;
  std::string_view rest = stat.substr(close + 2);
  // rest begins with field 3 (state); the start time is field 22.
  size_t pos = 0;
  for (int field = 3; field < 22; ++field) {
    pos = rest.find(' ', pos);
    if (pos == std::string_view::npos) return std::nullopt;
    ++pos;
  }
  std::string number(rest.substr(pos, rest.find(' ', pos) - pos));
  char* end = nullptr;
  unsigned long long v = std::strtoull(number.c_str(), &end, 10);
  if (end == number.c_str()) return std::nullopt;
  return StatFields{rest[0], v};
}

// Whether the process (or thread) the folder shows still runs a program: an ending one has let
// go of its image.
bool Runs(const std::filesystem::path& proc) {
  std::error_code ec;
  return !std::filesystem::read_symlink(proc / "exe", ec).empty();
}

}  // namespace

std::optional<std::uint64_t> StartTime(pid_t pid) {
  const auto fields = ReadStat(pid);
  if (!fields || fields->state == 'Z' || fields->state == 'X' || fields->state == 'x') return std::nullopt;
  return fields->startTime;
}

std::optional<std::uint64_t> GroupStartTime(pid_t pid) {
  const auto fields = ReadStat(pid);
  if (!fields) return std::nullopt;
  return fields->startTime;
}

std::filesystem::path RunningView(pid_t pid) {
  const std::filesystem::path proc = "/proc/" + std::to_string(pid);
  if (Runs(proc)) return proc;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator(proc / "task", ec)) {
    if (Runs(task.path())) return task.path();
  }
  return {};
}

const Identity& Self() {
  static const Identity self{::getpid(), StartTime(::getpid()).value_or(0)};
  return self;
}

bool IsRunning(const Identity& who) {
  auto start = StartTime(who.pid);
  return start && *start == who.startTime;
}

}  // namespace kiv::procid
