// kivmsg against a window of this test process, which keeps handling its messages while the
// tool runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/windows/messages.h"
#include "platform/windows/registered_messages.h"
#include "platform/process/thread.h"
#include "platform/windows/windows.h"

// Handed to posix_spawn so that the tool runs with this process's environment.
extern char** environ;

namespace {

using namespace win;

// A code of -1 means that the tool did not start, was ended by a signal or ran out of time. out
// holds standard output only, as stderr is not captured.
struct Result {
  int code = -1;
  std::string out;
};

// Gives each test a machine directory of its own and a window owned by the test's thread. The
// tool's messages are answered only while that thread handles them, so Run must keep dispatching
// while the tool runs; a plain blocking wait would leave a send without its answer. The window
// procedure records what arrives in the fields below, which the tests read after Run.
class Kivmsg : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kivmsg-tool-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    // Set before the window is created. Run passes the same directory as --root, so the tool and
    // the window are on one machine.
    kiv::machine::Use(root_);

    kiv::windows::WindowOptions options;
    options.className = u"KivStatus";
    options.title = u"Kiv Status Bar";
    options.proc = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      // 87 is returned for wParam 1 only, so the printed answer also proves that the parameter
      // arrived.
      if (m == RegisterWindowMessage(u"KIVDEV_GET_DEVIE_STATUS")) return w == 1 ? 87 : 0;
      if (m == WM_USER + 5) return -3;
      if (m == WM_USER + 6) {
        received_.push_back({w, l});
        return 0;
      }
      if (m == WM_COPYDATA) {
        auto* cds = kiv::messages::ParamAs<const COPYDATASTRUCT>(l);
        // Reads up to the terminating zero and ignores cbData, so the sender has to include the
        // terminator.
        text_.assign(static_cast<const char16_t*>(cds->lpData));
        return static_cast<LRESULT>(cds->dwData);
      }
      // The close code travels in lParam. With ignoreClose_ set the message ends here and the
      // window stays; otherwise it goes on to DefWindowProc, which destroys the window.
      if (m == WM_CLOSE) {
        closeCode_ = l;
        if (ignoreClose_) return 0;
      }
      return DefWindowProc(h, m, w, l);
    };
    hwnd_ = kiv::windows::Create(options);
    ASSERT_NE(hwnd_, 0u);
  }
  void TearDown() override {
    // The window's procedure points at this fixture; a window left behind would also be found
    // by the next test's tool.
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  // Runs kivmsg --root <machine> args..., handling this thread's messages until it ends.
  Result Run(std::vector<std::string> args) {
    // The tool is expected in the directory of the test binary.
    std::string program = (std::filesystem::canonical("/proc/self/exe").parent_path() / "kivmsg").string();
    args.insert(args.begin(), {program, "--root", root_.string()});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    // Close-on-exec keeps the pipe's own descriptors out of the tool. The copy that adddup2 makes
    // on standard output does not carry the flag and so survives.
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = -1;
    int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    Result r;
    if (spawned != 0) {
      ::close(out[0]);
      return r;
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    // Each round handles the waiting messages, waits up to 1 ms for output and checks whether the
    // tool has ended. Reading during the run also keeps the tool from blocking on a full pipe.
    for (;;) {
      MSG msg;
      while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 1) > 0) {
        char buf[512];
        ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n > 0) r.out.append(buf, static_cast<std::size_t>(n));
      }
      if (::waitpid(pid, &status, WNOHANG) == pid) break;
      if (std::chrono::steady_clock::now() > until) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ::close(out[0]);
        return r;
      }
    }
    // Collects what the tool wrote between the last poll and its exit. The end of the file is
    // reached because this process closed its own write end after the spawn.
    for (char buf[512]; ssize_t n = ::read(out[0], buf, sizeof buf);) {
      if (n <= 0) break;
      r.out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }

  std::filesystem::path root_;
  HWND hwnd_ = 0;
  struct Posted {
    WPARAM wParam;
    LPARAM lParam;
  };
  std::vector<Posted> received_;
  std::u16string text_;
  // Starts at -1, which none of the tests sends, so a code that never arrived shows up.
  LPARAM closeCode_ = -1;
  bool ignoreClose_ = false;
};

TEST_F(Kivmsg, FindsWindowsByClassOrTitle) {
  char expected[128];
  std::snprintf(expected, sizeof expected, "0x%08x pid=%d tid=%u visible=0 class=\"KivStatus\" title=\"Kiv Status Bar\"\n",
                hwnd_, ::getpid(), GetCurrentThreadId());
  // The title is given in lower case on purpose: it has to match "Kiv Status Bar" regardless of
  // case.
  EXPECT_EQ(Run({"find", "--title", "kiv status bar"}).out, expected);
  EXPECT_EQ(Run({"find", "--class", "KivStatus"}).out, expected);
  Result none = Run({"find", "--class", "Other"});
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(none.out, "");
}

TEST_F(Kivmsg, SendsAndPrintsTheAnswer) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"send", "--title", "Kiv Status Bar", "KIVDEV_GET_DEVIE_STATUS", "1"}, "87\n"},
      {{"send", "--class", "KivStatus", "WM_USER+5"}, "-3\n"},
      {{"copydata", "--class", "KivStatus", "12", "Jobs ready"}, "12\n"},
  };
  for (const Case& c : cases) {
    Result r = Run(c.args);
    EXPECT_EQ(r.code, 0) << c.args[0];
    EXPECT_EQ(r.out, c.out) << c.args[0];
  }
  EXPECT_EQ(text_, u"Jobs ready");
}

TEST_F(Kivmsg, PostsWithParameters) {
  char hwnd[16];
  std::snprintf(hwnd, sizeof hwnd, "0x%x", hwnd_);
  EXPECT_EQ(Run({"post", "--hwnd", hwnd, "0x406", "7", "0x0003000C"}).code, 0);
  // The tool does not wait for a posted message to be handled, so it can end before Run has
  // dispatched it. This loop picks up what is left.
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  ASSERT_EQ(received_.size(), 1u);
  // 0x406 is WM_USER + 6 (0x400 + 6), the message that the window procedure stores.
  EXPECT_EQ(received_[0].wParam, 7u);
  EXPECT_EQ(received_[0].lParam, 0x3000C);
}

// The first close is swallowed, so the wait of 50 ms runs out and the tool returns 1 though the
// message arrived. The second one destroys the window while the tool is still waiting.
TEST_F(Kivmsg, ClosesWithACodeAndWaitsForTheWindowToGo) {
  ignoreClose_ = true;
  EXPECT_EQ(Run({"close", "--title", "Kiv Status Bar", "5", "--wait", "50"}).code, 1);
  EXPECT_EQ(closeCode_, 5);
  ignoreClose_ = false;
  EXPECT_EQ(Run({"close", "--title", "Kiv Status Bar", "6", "--wait", "5000"}).code, 0);
  EXPECT_EQ(closeCode_, 6);
  EXPECT_FALSE(IsWindow(hwnd_));
  EXPECT_EQ(Run({"close", "--title", "Kiv Status Bar", "6"}).code, 1) << "nothing left to close";
}

// Wrong use gives 2, unlike the 1 for a window that is not found. No window is titled "x", so
// these cases also show that the arguments are checked before the search.
TEST_F(Kivmsg, RejectsWrongUse) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"post", "WM_CLOSE"}, {"send", "--title", "x"}, {"close", "--title", "x", "notanumber"}, {"--bogus"}})
    EXPECT_EQ(Run(args).code, 2) << (args.empty() ? "(none)" : args[0]);
}

}  // namespace
