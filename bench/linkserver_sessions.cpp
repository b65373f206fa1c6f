// 20 simulated terminals, each running 50 one-file sessions one after another over loopback TCP,
// against the server-mode link program KivLinkS (its own process: state table, forwarding,
// traces, each port closed and opened again after its terminal), beside the link library serving
// the same terminals in this process through the thinnest client that keeps every port open (a
// port whose terminal has ended is closed and opened again at once, as the library needs). Prints
// sessions/s of both and their ratio (target: at least 0.5).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../platform/tests/free_port.h"
#include "kivzlynk/zly_api.h"
#include "platform/base/handles.h"
#include "platform/clock/wait.h"
#include "platform/machine/machine.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "platform/windows/messages.h"
#include "platform/windows/registered_messages.h"
#include "platform/windows/windows.h"
#include "terminal_link.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kTerminals = 20;
constexpr int kSessions = 50;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One session: dials until a port takes it, sends one file and ends. False when a served
// session did not end normally.
bool Session(int port, const std::string& name) {
  while (true) {
    kiv::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int one = 1;
    ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in pc{};
    pc.sin_family = AF_INET;
    pc.sin_port = htons(static_cast<std::uint16_t>(port));
    pc.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&pc), sizeof pc) != 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    termpeer::TerminalSimulator::Settings settings;
    settings.recordFrames = false;
    termpeer::TerminalSimulator sim(settings);
    const std::string content = "record of " + name;
    sim.PlanFiles({{"C:\\Kiv\\VUVUDUZ\\IN\\" + name, termpeer::Bytes(content.begin(), content.end()), {1, 1, 2024}, {}, 0}},
                  false);
    sim.PlanLast(termpeer::EndFrame(0, 0));
    termpeer::TerminalLink link(sim, std::move(fd));
    link.Join();
    if (sim.EndSent()) return true;
    // A port not open yet (or again) hangs up at once: dial again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Sessions per second of every terminal's sessions.
double RunTerminals(int port, const char* tag) {
  std::atomic<int> failed{0};
  const auto start = Clock::now();
  std::vector<std::thread> terminals;
  for (int t = 0; t < kTerminals; ++t) {
    terminals.emplace_back([&, t] {
      for (int s = 0; s < kSessions; ++s)
        if (!Session(port, std::string(tag) + "_" + std::to_string(t) + "_" + std::to_string(s) + ".txt")) ++failed;
    });
  }
  for (std::thread& t : terminals) t.join();
  const double seconds = Seconds(start);
  if (failed.load() != 0) {
    std::fprintf(stderr, "%s: %d sessions failed\n", tag, failed.load());
    std::exit(1);
  }
  return kTerminals * kSessions / seconds;
}

double ServerProgram(const fs::path& root, int port) {
  std::ofstream(root / "C/Kiv/VUVUDUZ/KivLinkS.ini")
      << "[COMMON]\r\nIF=NEW_ETHERNET\r\n[ETHERNET]\r\nPORTNO=" << port << "\r\nMAX_IO=" << kTerminals << "\r\n";
  fs::copy_file(kiv::process::ProgramFolder() / "KivLinkS", root / "C/Kiv/VUVUDUZ/KivLinkS");
  const std::u16string path = kiv::text::Utf8ToUtf16((root / "C/Kiv/VUVUDUZ/KivLinkS").string());
  std::u16string line = u"\"" + path + u"\"";
  win::STARTUPINFO startup{};
  win::PROCESS_INFORMATION process{};
  if (!win::CreateProcess(path.c_str(), line.data(), nullptr, nullptr, 0, 0, nullptr, nullptr, &startup, &process))
    std::exit(1);
  win::CloseHandle(process.hThread);
  const double rate = RunTerminals(port, "server");
  win::PostMessage(win::FindWindow(nullptr, u"NELVO_KIVLINK_S"), win::WM_CLOSE, 0, 0);
  win::WaitForSingleObject(process.hProcess, 60000);
  win::CloseHandle(process.hProcess);
  return rate;
}

// The library in this process, its notifications on a window thread of this process.
double Library(int port) {
  std::atomic<bool> ready{false};
  std::atomic<win::HWND> window{0};
  std::thread owner([&] {
    const win::UINT message = win::RegisterWindowMessage(u"BENCH_ZLYLIB");
    kiv::windows::WindowOptions options;
    options.proc = [&, message](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
      if (m == message) {
        const auto p = static_cast<std::uint32_t>(l);
        if (w == kiv::zly::ZLY_COMMAND_END && p == 0 && !ready.exchange(true)) ZLYOpen(0);
        if ((w == kiv::zly::ZLY_INDICATION_END || w == kiv::zly::ZLY_COMMAND_ERROR) && p != 0) ZLYClose(p);
        if (w == kiv::zly::ZLY_CLOSE_END && p != 0) ZLYOpen(p);
        return 0;
      }
      if (m == win::WM_CLOSE) {
        win::PostQuitMessage(0);
        return 0;
      }
      return win::DefWindowProc(h, m, w, l);
    };
    const win::HWND hwnd = kiv::windows::Create(options);
    ZlyInitParams params;
    params.inter_face = ZLY_IF_TCPIP_NEW;
    params.hwnd = hwnd;
    params.message = message;
    params.retcode = 62721;
    params.child_through = 1;
    params.max_send_size = 2032;
    std::snprintf(params.path, sizeof params.path, "C:\\Kiv\\VUVUDUZ\\");
    if (ZLYInit(&params, nullptr, kTerminals, static_cast<std::uint32_t>(port), nullptr, 0, 0, 0, 0, nullptr, 0) != 0)
      std::exit(1);
    window = hwnd;
    win::MSG msg;
    while (win::GetMessage(&msg, 0, 0, 0) > 0) win::DispatchMessage(&msg);
  });
  while (!ready.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const double rate = RunTerminals(port, "library");
  ZLYDeInit();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  win::PostMessage(window.load(), win::WM_CLOSE, 0, 0);
  owner.join();
  return rate;
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "kiv-linkserver-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path root = pattern;
  fs::create_directories(root / "C/Kiv/VUVUDUZ/IN");
  std::ofstream(root / "machine.ini") << "[machine]\nkind=PC\ncodepage=932\n";
  ::setenv("KIV_ROOT", root.c_str(), 1);
  ::setenv("LD_LIBRARY_PATH", kiv::process::ProgramFolder().c_str(), 1);
  kiv::machine::Use(root);
  const double server = ServerProgram(root, kiv::testing::FreeLoopbackPort());
  const double library = Library(kiv::testing::FreeLoopbackPort());
  std::printf("%d terminals x %d one-file sessions over loopback TCP\n", kTerminals, kSessions);
  std::printf("KivLinkS (program, ports closed and reopened): %.1f sessions/s\n", server);
  std::printf("library with the thinnest client:             %.1f sessions/s\n", library);
  std::printf("ratio %.2f (target >= 0.5)\n", server / library);
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return 0;
}
