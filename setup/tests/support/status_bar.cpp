#include "status_bar.h"

#include <signal.h>

#include <cstdlib>
#include <string>

#include "tree_listing.h"

namespace kiv::setup::testing {

StatusBar::StatusBar(const std::filesystem::path& root, const std::filesystem::path& bin, bool ignoreClose) {
  const std::string command = "LD_LIBRARY_PATH='" + bin.string() + "' KIV_ROOT='" + root.string() + "' exec '" +
                              (bin / "bezelbar").string() + "'" + (ignoreClose ? " --ignore-close" : "") +
                              " & echo $!; wait";
  pipe_ = ::popen(command.c_str(), "r");
  // Two lines in either order: the bar's pid, and "ready" once its window exists.
  char line[64] = {};
  for (int i = 0; i < 2 && pipe_ != nullptr && std::fgets(line, sizeof line, pipe_) != nullptr; ++i) {
    if (line[0] != 'r') pid_ = std::atoi(line);
  }
}

StatusBar::~StatusBar() {
  if (Running()) ::kill(pid_, SIGKILL);
  if (pipe_ != nullptr) ::pclose(pipe_);
}

bool StatusBar::Running() const { return ProcessRunning(pid_); }

}  // namespace kiv::setup::testing
