// Programs the device-process tests run: started with their output in a file, waited for.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/process/process.h"

extern char** environ;

namespace radio::testing {

struct Program {
  pid_t pid = 0;
  std::filesystem::path output;
  std::chrono::steady_clock::time_point started;

  // Waits for the end; the exit status, and how long it ran.
  int Wait(std::chrono::milliseconds* took = nullptr) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (took != nullptr)
      *took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::ifstream in(output);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }
};

// A program of the build's bin folder with its standard output in `output`.
inline Program Start(const std::string& name, const std::vector<std::string>& args, const std::filesystem::path& output) {
  const std::string path = (kiv::process::ProgramFolder() / name).string();
  std::vector<std::string> all{path};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Program program;
  program.output = output;
  program.started = std::chrono::steady_clock::now();
  ::posix_spawn(&program.pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return program;
}

}  // namespace radio::testing
