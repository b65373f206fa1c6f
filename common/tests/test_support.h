// Helpers shared by the common library's tests: file bytes, the platform's throw-away machine
// root, and a way to ask Python (the independent peer for code pages, Unicode widths and
// decimal rounding).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../platform/tests/temp_machine.h"
#include "platform/text/utf16le.h"

extern char** environ;

namespace kiv::cmn::testing {

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// UTF-16LE bytes of text, with FF FE in front when withMark.
inline std::string Utf16LeBytes(std::u16string_view text, bool withMark = true) {
  return (withMark ? std::string("\xFF\xFE") : std::string()) + kiv::utf16le::ToBytes(text);
}

// Runs a program (looked up on PATH) with extra environment entries ("NAME=value") and returns
// what it printed; empty when it cannot start, fails, or takes longer than a minute. A probe
// that is expected to fail for a while drops what the program says on its standard error.
enum class ProgramErrors { Shown, Dropped };
inline std::string RunAndCapture(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
                                 ProgramErrors errors = ProgramErrors::Shown) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (errors == ProgramErrors::Dropped)
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> env(extraEnv.size());
  for (std::size_t i = 0; i < extraEnv.size(); ++i) env[i] = const_cast<char*>(extraEnv[i].c_str());
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  env.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string output;
  bool timedOut = false;
  if (spawned == 0) {
    pollfd fd{out[0], POLLIN, 0};
    char chunk[65536];
    for (;;) {
      if (::poll(&fd, 1, 60000) <= 0) {
        timedOut = true;
        ::kill(pid, SIGKILL);
        break;
      }
      const ssize_t n = ::read(out[0], chunk, sizeof chunk);
      if (n <= 0) break;
      output.append(chunk, static_cast<std::size_t>(n));
    }
  }
  ::close(out[0]);
  if (spawned != 0) return {};
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return output;
}

inline std::string RunPython(const std::string& script) { return RunAndCapture({"python3", "-c", script}); }

}  // namespace kiv::cmn::testing
