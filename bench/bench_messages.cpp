// Cross-process SendMessage round trip against its floor, a raw Unix-socket ping-pong of the
// same sizes between the same two kinds of process, measured in the same run; and a send to a
// window of the own thread, plain and through the class layer, against a direct call of the
// same procedure.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <thread>

#include "platform/controls/dialog.h"
#include "platform/machine/machine.h"
#include "platform/ui/dialog.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"

extern char** environ;

namespace {

using namespace win;

// The sizes of a send request and its reply on the wire.
constexpr std::size_t kRequestBytes = 44;
constexpr std::size_t kReplyBytes = 20;
constexpr char16_t kServerTitle[] = u"KivBenchServer";

int g_echo = -1;
HWND g_server = 0;
HWND g_threadServer = 0;

bool readFully(int fd, char* p, std::size_t n) {
  while (n > 0) {
    ssize_t r = ::read(fd, p, n);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

int serveWindow() {
  kiv::windows::WindowOptions options;
  options.title = kServerTitle;
  options.proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    return m == WM_USER ? static_cast<LRESULT>(w + 1) : DefWindowProc(h, m, w, l);
  };
  if (!kiv::windows::Create(options)) return 1;
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0) > 0) DispatchMessage(&msg);
  return 0;
}

int serveEcho(const char* path) {
  int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path, sizeof addr.sun_path - 1);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 1) != 0) return 1;
  int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  char request[kRequestBytes], reply[kReplyBytes] = {};
  while (readFully(fd, request, sizeof request))
    if (::write(fd, reply, sizeof reply) != static_cast<ssize_t>(sizeof reply)) break;
  return 0;
}

pid_t spawnSelf(std::vector<std::string> args) {
  std::string self = std::filesystem::canonical("/proc/self/exe").string();
  args.insert(args.begin(), self);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  return ::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

template <class Cond>
bool waitFor(Cond cond) {
  for (int i = 0; i < 10000; ++i) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

void BM_RawUnixSocketPingPong(benchmark::State& state) {
  char request[kRequestBytes] = {}, reply[kReplyBytes];
  for (auto _ : state) {
    if (::write(g_echo, request, sizeof request) != static_cast<ssize_t>(sizeof request) ||
        !readFully(g_echo, reply, sizeof reply)) {
      state.SkipWithError("echo peer gone");
      break;
    }
  }
}

// Sends WM_USER with a count to a window that answers it plus one.
void sendCounting(benchmark::State& state, HWND hwnd) {
  WPARAM i = 0;
  for (auto _ : state) {
    if (SendMessage(hwnd, WM_USER, i, 0) != static_cast<LRESULT>(i + 1)) {
      state.SkipWithError("wrong answer");
      break;
    }
    ++i;
  }
}

void BM_CrossProcessSendMessage(benchmark::State& state) { sendCounting(state, g_server); }

void BM_CrossThreadSendMessage(benchmark::State& state) { sendCounting(state, g_threadServer); }

LRESULT ownProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return m == WM_USER ? static_cast<LRESULT>(w + 1) : DefWindowProc(h, m, w, l);
}

// The floor of an own-thread send: the window's procedure called straight away.
void BM_OwnProcedureCall(benchmark::State& state) {
  const kiv::windows::WindowProc proc = ownProc;
  HWND hwnd = 1;
  benchmark::DoNotOptimize(hwnd);
  WPARAM i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(proc(hwnd, WM_USER, i, 0));
    ++i;
  }
}

void BM_OwnThreadSendMessage(benchmark::State& state) {
  kiv::windows::WindowOptions options;
  options.proc = ownProc;
  const HWND hwnd = kiv::windows::Create(options);
  sendCounting(state, hwnd);
  DestroyWindow(hwnd);
}

// A message nobody handles, to a dialog bound to an object: the object's WindowProc, the
// dialog's procedure, DefWindowProc.
void BM_OwnThreadSendThroughObject(benchmark::State& state) {
  constexpr UINT kTemplate = 0x4B42;
  kiv::dialogs::DialogTemplate empty;
  empty.rect = {0, 0, 240, 320};
  kiv::dialogs::RegisterTemplate(kTemplate, empty);
  kiv::ui::CDialog dialog(kTemplate, nullptr);
  if (!dialog.Create(kTemplate, nullptr)) {
    state.SkipWithError("no dialog");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(SendMessage(dialog.m_hWnd, WM_APP, 0, 0));
}

BENCHMARK(BM_RawUnixSocketPingPong)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_CrossProcessSendMessage)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_CrossThreadSendMessage)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_OwnProcedureCall)->MinTime(0.5)->UseRealTime();
BENCHMARK(BM_OwnThreadSendMessage)->MinTime(0.5)->UseRealTime();
BENCHMARK(BM_OwnThreadSendThroughObject)->MinTime(0.5)->UseRealTime();

// Prints the results, then the ratio of the send to its floor.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs)
      if (!r.error_occurred) ns_[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    double floor = ns_["BM_RawUnixSocketPingPong/min_time:1.000/real_time"];
    double send = ns_["BM_CrossProcessSendMessage/min_time:1.000/real_time"];
    if (floor > 0 && send > 0)
      std::printf("cross-process SendMessage round trip: %.2f us, raw socket ping-pong: %.2f us, ratio %.2f (target <= 2)\n",
                  send / 1000, floor / 1000, send / floor);
    double call = ns_["BM_OwnProcedureCall/min_time:0.500/real_time"];
    double own = ns_["BM_OwnThreadSendMessage/min_time:0.500/real_time"];
    double object = ns_["BM_OwnThreadSendThroughObject/min_time:0.500/real_time"];
    if (call > 0 && own > 0 && object > 0)
      std::printf("own-thread SendMessage: %.1f ns, through a bound object and the dialog procedure: %.1f ns; "
                  "the procedure called directly: %.1f ns\n",
                  own, object, call);
  }

 private:
  std::map<std::string, double> ns_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--serve-window") return serveWindow();
  if (argc >= 3 && std::string(argv[1]) == "--serve-echo") return serveEcho(argv[2]);

  std::string root = (std::filesystem::temp_directory_path() / "kivbench-XXXXXX").string();
  if (!::mkdtemp(root.data())) return 1;
  ::setenv("KIV_ROOT", root.c_str(), 1);
  kiv::machine::Use(root);
  std::string echoPath = root + "/echo.sock";

  pid_t windowServer = spawnSelf({"--serve-window"});
  pid_t echoServer = spawnSelf({"--serve-echo", echoPath});
  bool ready = windowServer > 0 && echoServer > 0 &&
               waitFor([] { return (g_server = FindWindow(nullptr, kServerTitle)) != 0; }) && waitFor([&] {
                 g_echo = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                 sockaddr_un addr{};
                 addr.sun_family = AF_UNIX;
                 std::strncpy(addr.sun_path, echoPath.c_str(), sizeof addr.sun_path - 1);
                 if (::connect(g_echo, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return true;
                 ::close(g_echo);
                 return false;
               });
  std::thread threadServer;
  if (ready) {
    std::promise<HWND> made;
    auto hwnd = made.get_future();
    threadServer = std::thread([&made] {
      kiv::windows::WindowOptions options;
      options.proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_CLOSE) PostQuitMessage(0);
        return m == WM_USER ? static_cast<LRESULT>(w + 1) : DefWindowProc(h, m, w, l);
      };
      made.set_value(kiv::windows::Create(options));
      MSG msg;
      while (GetMessage(&msg, 0, 0, 0) > 0) DispatchMessage(&msg);
    });
    g_threadServer = hwnd.get();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PostMessage(g_threadServer, WM_CLOSE, 0, 0);
    threadServer.join();
  } else {
    std::fputs("bench_messages: the servers did not start\n", stderr);
  }
  for (pid_t pid : {windowServer, echoServer}) {
    if (pid <= 0) continue;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return ready ? 0 : 1;
}
