// idle_cpu_bench: what waiting costs. A program waiting in its message loop, and a laser session
// scanning blank scans (the driver decoding each, the window told of nothing), each for 10 s of
// wall time; prints the process's CPU seconds beside the wall seconds. The target: under 2 % of
// one core for each (a handheld runs on its battery).
//
//   idle_cpu_bench [seconds]   (default 10)
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "laser_terminal.h"
#include "lzrhw/scene.h"
#include "platform/devices/device_manager.h"
#include "platform/windows/messages.h"
#include "platform/windows/timers.h"
#include "platform/windows/windows.h"
#include "lzr/lzr_options.h"

namespace {

using Clock = std::chrono::steady_clock;

double ProcessCpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The calling thread's message loop for the given time (a timer ends it); what was dispatched
// meanwhile counts.
void LoopFor(std::chrono::seconds span) {
  const win::UINT timer = win::SetTimer(0, 0, static_cast<win::UINT>(span.count() * 1000), nullptr);
  win::MSG msg;
  while (win::GetMessage(&msg, 0, 0, 0) > 0) {
    if (msg.message == win::WM_TIMER && msg.hwnd == 0 && msg.wParam == timer) break;
    win::DispatchMessage(&msg);
  }
  win::KillTimer(0, timer);
}

// Runs `wait` and prints its CPU and wall seconds; false when it took 2 % of a core or more.
template <class Wait>
bool Measure(const char* what, Wait wait) {
  const double cpu0 = ProcessCpuSeconds();
  const auto wall0 = Clock::now();
  wait();
  const double cpu = ProcessCpuSeconds() - cpu0;
  const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
  const double share = 100.0 * cpu / wall;
  std::printf("  %-44s cpu %7.3f s   wall %6.2f s   %5.2f %% of a core\n", what, cpu, wall, share);
  return share < 2.0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::chrono::seconds span(argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10);
  const std::filesystem::path root = kivbench::MakeLaserTerminal("kiv-idle-bench");
  bool within = true;
  std::printf("idle, CPU beside wall time (target: under 2 %% of a core each)\n");
  within &= Measure("message loop with nothing to do", [&] { LoopFor(span); });
  {
    kivbench::Driver driver;
    std::size_t reads = 0;
    kiv::windows::WindowOptions window;
    window.className = u"KivIdleBench";
    window.proc = [&](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) -> win::LRESULT {
      if (message == kiv::lzr::kReadMessage) ++reads;
      return win::DefWindowProc(hwnd, message, wParam, lParam);
    };
    const win::HWND hwnd = kiv::windows::Create(window);
    kiv::lzr::LzrOptions options = kiv::lzr::DefaultLzrOptions();
    options.readMode = 3;  // scans until the session closes
    driver.Request(kiv::lzr::Code::SetOptions, &options, sizeof options, nullptr, 0);
    const win::DWORD windows[3] = {hwnd, 0, hwnd};
    if (driver.Request(kiv::lzr::Code::OpenSession, windows, sizeof windows, nullptr, 0) != 0)
      kivbench::Fail("no session");
    constexpr std::uint8_t kTrigger = 0x87;
    kiv::lzrhw::Scene start;
    start.triggers = {{0, kTrigger, true}, {1, kTrigger, false}};
    start.scans = {kiv::lzrhw::Blank(), kiv::lzrhw::Blank()};
    kiv::lzrhw::Play(start);
    while (kiv::lzrhw::ScansDelivered() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::size_t scansBefore = kiv::lzrhw::ScansDelivered();
    within &= Measure("laser session scanning blank scans", [&] { LoopFor(span); });
    const std::size_t scans = kiv::lzrhw::ScansDelivered() - scansBefore;
    driver.Request(kiv::lzr::Code::CloseSession, nullptr, 0, nullptr, 0);
    std::printf("  (%zu blank scans taken meanwhile, %zu reads told)\n", scans, reads);
    if (scans == 0) kivbench::Fail("the session took no scans");
    win::DestroyWindow(hwnd);
  }
  kiv::devices::UnloadDrivers();
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return within ? 0 : 1;
}
