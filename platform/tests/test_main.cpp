// The main of every test binary. Besides running the tests it makes sure that no program a test
// started outlives the binary: when the tests end, and when the binary dies of a fatal signal,
// every process still running below it is killed. A test program that left one behind fails,
// naming it, so a fixture that forgot to end what it started is seen, not hidden.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "left_programs.h"

namespace {

pid_t g_mainPid = 0;

// After the function-local statics made during the tests are gone (a server shared by the tests
// of this binary ends with its own object): registered first, this runs last.
void EndWhatIsLeftAtExit() {
  if (::getpid() != g_mainPid) return;  // a death test's child
  const auto left = kiv::testing::EndPrograms(kiv::testing::RunningDescendants());
  for (const auto& p : left)
    std::fprintf(stderr, "left running when the tests ended, killed: pid %d: %s\n", static_cast<int>(p.pid),
                 p.commandLine.c_str());
  if (!left.empty()) ::_exit(1);
}

void EndWhatIsLeftAndDie(int signal) {
  if (::getpid() == g_mainPid) kiv::testing::EndPrograms(kiv::testing::RunningDescendants());
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Only where nothing else (a sanitizer's runtime) handles the signal already.
void EndWhatIsLeftOnFatalSignals() {
  for (const int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTERM}) {
    struct sigaction current{};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction ours{};
    ours.sa_handler = EndWhatIsLeftAndDie;
    sigemptyset(&ours.sa_mask);
    ::sigaction(signal, &ours, nullptr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  g_mainPid = ::getpid();
  std::atexit(EndWhatIsLeftAtExit);
  ::testing::InitGoogleTest(&argc, argv);
  EndWhatIsLeftOnFatalSignals();
  return RUN_ALL_TESTS();
}
