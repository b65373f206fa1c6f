// Test support for the message layer: a private machine folder per test, and child programs
// (msgpeer) started and reaped with bounded waits.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../temp_machine.h"
#include "platform/text/commandline.h"
#include "platform/base/handles.h"
#include "platform/clock/clock.h"
#include "platform/process/thread.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"
#include "platform/machine/machine.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "platform/clock/wait.h"

namespace kivtest {

// A fresh machine folder, used by this process and inherited by its children.
class MachineTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    ::setenv("KIV_ROOT", root_.c_str(), 1);
  }
  // What a test leaves in the process goes with it: its thread's windows and queued messages,
  // and a virtual clock.
  void TearDown() override {
    std::vector<win::HWND> own;
    kiv::messages::PointerParam list(&own);
    win::EnumWindows(
        [](win::HWND hwnd, win::LPARAM list) {
          if (win::GetWindowThreadProcessId(hwnd, nullptr) == win::GetCurrentThreadId())
            kiv::messages::ParamAs<std::vector<win::HWND>>(list)->push_back(hwnd);
          return win::TRUE;
        },
        list.value());
    for (win::HWND hwnd : own) win::DestroyWindow(hwnd);
    win::MSG msg;
    while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) {
    }
    kiv::clock::UseReal();
    TempMachine::TearDown();
  }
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

// A msgpeer child, started and waited for as the system's programs do it (32-bit exit codes);
// killed when it is still running at destruction.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args) {
    std::vector<std::u16string> argv{kiv::text::Utf8ToUtf16(ProgramDir() + "/msgpeer")};
    for (const auto& a : args) argv.push_back(kiv::text::Utf8ToUtf16(a));
    std::u16string commandLine = kiv::process::JoinCommandLine(argv);
    win::STARTUPINFOW startup;
    win::PROCESS_INFORMATION info;
    if (win::CreateProcess(argv[0].c_str(), commandLine.data(), nullptr, nullptr, win::FALSE, 0, nullptr, nullptr,
                           &startup, &info)) {
      process_ = info.hProcess;
      win::CloseHandle(info.hThread);
      pid_ = static_cast<pid_t>(info.dwProcessId);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (!process_) return;
    // Killed and waited for: the program is gone before the test's machine goes.
    if (!ended_ && win::TerminateProcess(process_, 1)) win::WaitForSingleObject(process_, 10000);
    win::CloseHandle(process_);
  }

  pid_t pid() const { return pid_; }
  win::HANDLE handle() const { return process_; }

  // The exit code, or -1 when it did not end within limitMs (it is killed then).
  std::int64_t Wait(win::DWORD limitMs = 20000) {
    if (!process_) return -1;
    if (win::WaitForSingleObject(process_, limitMs) != win::WAIT_OBJECT_0) {
      win::TerminateProcess(process_, 1);
      win::WaitForSingleObject(process_, win::INFINITE);
      ended_ = true;
      return -1;
    }
    ended_ = true;
    win::DWORD code = 0;
    return win::GetExitCodeProcess(process_, &code) ? code : -1;
  }

  // SIGKILL, as a crash or kill -9 would end it.
  void Kill9() { ::kill(pid_, SIGKILL); }

 private:
  win::HANDLE process_ = 0;
  pid_t pid_ = -1;
  bool ended_ = false;
};

}  // namespace kivtest

#include <future>

#include "platform/clock/clock.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"

namespace kivtest {

// A window on a thread of its own, running a message loop until the window is destroyed.
class WindowThread {
 public:
  explicit WindowThread(kiv::windows::WindowProc proc, std::u16string title = u"") {
    // The starting thread is at work too: counted before the new thread can wait, or a virtual
    // clock would jump to that thread's first deadline before this one asks anything of it.
    kiv::clock::EnrollThisThread();
    std::promise<win::HWND> made;
    auto ready = made.get_future();
    thread_ = std::thread([proc = std::move(proc), title, &made, reservation = kiv::clock::Participant::Reserve()]() mutable {
      // Counted by a virtual clock from the start: time stands still while this thread is busy.
      kiv::clock::Participant participant(std::move(reservation));
      kiv::windows::WindowOptions options;
      options.className = u"KivTestThread";
      options.title = title;
      options.proc = [proc](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) -> win::LRESULT {
        if (message == win::WM_DESTROY) win::PostQuitMessage(0);
        return proc ? proc(hwnd, message, wParam, lParam) : win::DefWindowProc(hwnd, message, wParam, lParam);
      };
      made.set_value(kiv::windows::Create(options));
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
