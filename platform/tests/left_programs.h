// Programs a test left running. A program that outlives its test keeps the test's output pipe
// open, so ctest waits for its time-out and the program stays after the suite: a test that ends
// (or fails) must take every program it started with it. These helpers find them by what the
// process table says, not by what the test remembers starting.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kiv::testing {

struct LeftProgram {
  pid_t pid = 0;
  std::string commandLine;  // as /proc shows it, arguments separated by blanks
};

// The processes below this one (children, theirs, ...) that are still running (zombies are not).
std::vector<LeftProgram> RunningDescendants();

// Kills each with SIGKILL and waits (at most a few seconds) until it has ended; the ones that
// were still running when killed.
std::vector<LeftProgram> EndPrograms(const std::vector<LeftProgram>& programs);

}  // namespace kiv::testing
