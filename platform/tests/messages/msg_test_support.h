// Test support for the message layer: a private machine folder per test, and child programs
// (msgpeer) started and reaped with bounded waits.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine.h"

extern char** environ;

namespace kivtest {

// A fresh machine folder, used by this process and inherited by its children.
class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kivmsg-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    ::setenv("KIV_ROOT", root_.c_str(), 1);
    kiv::machine::Use(root_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::filesystem::path root_;
};

// A machine whose msgpeer children append their reports to log_.
class PeerLogTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    log_ = root_ / "peer.log";
    ::setenv("PEER_LOG", log_.c_str(), 1);
  }
  std::filesystem::path log_;
};

inline std::string ProgramDir() {
  return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Polls cond every millisecond for at most limitMs; true once it holds.
template <class Cond>
bool WaitFor(Cond cond, int limitMs = 10000) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (std::chrono::steady_clock::now() < until) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return cond();
}

// Whether a thread (of any process) sleeps in the kernel: /proc/<tid>/stat state 'S'. A test
// that must not signal before the other side waits checks this first.
inline bool IsSleeping(pid_t tid) {
  std::string stat = ReadFile("/proc/" + std::to_string(tid) + "/stat");
  std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S';
}

// A msgpeer child; killed when it is still running at destruction.
class Child {
 public:
  explicit Child(std::vector<std::string> args) {
    std::string program = ProgramDir() + "/msgpeer";
    std::vector<char*> argv;
    argv.push_back(program.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }

  // The exit code, or -1 when it did not end within limitMs (it is killed then) or died of a
  // signal.
  int Wait(int limitMs = 20000) {
    if (reaped_) return code_;
    int status = 0;
    bool ended = WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, limitMs);
    if (!ended) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    reaped_ = true;
    code_ = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return code_;
  }

  void Kill9() { ::kill(pid_, SIGKILL); }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int code_ = -1;
};

}  // namespace kivtest

#include <future>

#include "platform/messages.h"
#include "platform/windows.h"

namespace kivtest {

// A window on a thread of its own, running a message loop until the window is destroyed.
class WindowThread {
 public:
  explicit WindowThread(kiv::windows::WindowProc proc, std::u16string title = u"") {
    std::promise<win::HWND> made;
    auto ready = made.get_future();
    thread_ = std::thread([proc = std::move(proc), title, &made] {
      kiv::windows::WindowSpec spec;
      spec.className = u"KivTestThread";
      spec.title = title;
      spec.proc = [proc](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) -> win::LRESULT {
        if (message == win::WM_DESTROY) win::PostQuitMessage(0);
        return proc ? proc(hwnd, message, wParam, lParam) : win::DefWindowProc(hwnd, message, wParam, lParam);
      };
      made.set_value(kiv::windows::Create(spec));
      win::MSG msg;
      while (win::GetMessage(&msg, 0, 0, 0) > 0) win::DispatchMessage(&msg);
    });
    hwnd_ = ready.get();
  }
  ~WindowThread() {
    // A posted WM_QUIT ends the loop whatever the procedure does with WM_CLOSE.
    win::PostMessage(hwnd_, win::WM_QUIT, 0, 0);
    thread_.join();
  }
  win::HWND hwnd() const { return hwnd_; }

 private:
  std::thread thread_;
  win::HWND hwnd_ = 0;
};

}  // namespace kivtest
