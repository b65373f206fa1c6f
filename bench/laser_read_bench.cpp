// laser_read_bench: how long a read takes through the laser driver, from the first scan of the
// read (the host time at which the driver's scanning thread took it from the laser stand-in) to
// message 0x930 at the application's window (the time its window procedure gets it), in read
// mode 3 with CMPCNT 3 (four identical scans make a read; the hardware unpaced), beside
// Decode_Req alone on the same four scans, in one run, the two in turn by rounds. Prints p50 and
// p99 of both and the ratio of the p50s, for information: a user feels none of it while a read's
// hand-over stays under 1 ms at p99, as scans come 10 ms apart. The driver is measured with
// its default good-read signals and again without them. For each it also prints, for
// information (no target), the span from the application's play of the scene, which adds the
// hand-over of the scene to the scanning thread before the first scan, and the reads split by
// where the kernel ran the two threads: the scanning thread at the first scan and the window's
// thread at the 0x930 on two CPUs, or on one, where the 0x930 waits for a switch between them.
//
//   laser_read_bench [reads]   (default 400)
#include <sched.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "corpus_file.h"
#include "laser_terminal.h"
#include "eeprom/eeprom.h"
#include "lzrdecode/lzrdecode.h"
#include "lzrhw/scene.h"
#include "platform/devices/device.h"
#include "platform/devices/device_manager.h"
#include "platform/base/handles.h"
#include "platform/files/files.h"
#include "platform/machine/machine.h"
#include "platform/registry/registry.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"
#include "lzr/lzr_driver.h"
#include "lzr/lzr_options.h"

namespace {

using Clock = std::chrono::steady_clock;
using kivbench::Driver;
using kivbench::Fail;
using kiv::lzr::Code;

constexpr std::size_t kScansPerRead = 4;  // CMPCNT 3: the first and three identical
constexpr std::uint8_t kTrigger = 0x87;
constexpr std::size_t kReadsPerRound = 50;

struct Percentiles {
  double p50, p99;
};

Percentiles Of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))]; };
  return {at(0.50), at(0.99)};
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t reads = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 400;
  kiv::lzr::corpus::CorpusFile corpus;
  if (!kiv::lzr::corpus::Read(std::filesystem::path(KIV_DECODER_CORPUS) / "ean13_zint_clean_0.txt", &corpus) ||
      corpus.streams.size() < 4)
    Fail("no EAN-13 corpus");
  // Every other stream: distinct symbols (the streams come forward and reversed in turn).
  std::vector<std::vector<std::uint32_t>> symbols;
  for (std::size_t i = 0; i < corpus.streams.size(); i += 2) symbols.push_back(corpus.streams[i].widths);

  const std::filesystem::path root = kivbench::MakeLaserTerminal("kiv-laser-bench");
  // Microseconds of each read, from its first scan and from the play of its scene.
  struct Spans {
    std::vector<double> fromFirstScan, fromPlay;
    std::vector<bool> oneCpu;  // the first scan and the 0x930 on the same CPU
  };
  Spans signalledUs, quietUs;
  std::vector<double> decodeUs;
  {
    Driver driver;
    std::size_t notified = 0;
    Clock::time_point notifiedAt;
    int notifiedCpu = -1;
    kiv::windows::WindowOptions window;
    window.className = u"KivLaserBench";
    window.proc = [&](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) -> win::LRESULT {
      if (message == kiv::lzr::kReadMessage && wParam == 1) {
        notifiedAt = Clock::now();
        notifiedCpu = ::sched_getcpu();
        ++notified;
      }
      return win::DefWindowProc(hwnd, message, wParam, lParam);
    };
    const win::HWND hwnd = kiv::windows::Create(window);

    // One session of reads [first, first + count); the good-read signals (buzzer and LED
    // through "SLD1:") on or off.
    const auto session = [&](bool signals, std::size_t first, std::size_t count, Spans& us) {
      kiv::lzr::LzrOptions options = kiv::lzr::DefaultLzrOptions();
      options.readMode = 3;
      options.cmpCnt = 3;
      options.buzzer = signals ? 1 : 0;
      options.ledCtrl = signals ? 2 : 0;
      driver.Request(Code::SetOptions, &options, sizeof options, nullptr, 0);
      const win::DWORD windows[3] = {hwnd, 0, hwnd};
      if (driver.Request(Code::OpenSession, windows, sizeof windows, nullptr, 0) != 0) Fail("no session");
      // A press starts the scan; it goes on (read mode 3) until the session closes.
      kiv::lzrhw::Scene start;
      start.triggers = {{0, kTrigger, true}, {1, kTrigger, false}};
      start.scans = {kiv::lzrhw::Blank(), kiv::lzrhw::Blank()};
      kiv::lzrhw::Play(start);
      while (kiv::lzrhw::ScansDelivered() < 2) std::this_thread::yield();
      std::uint8_t record[112];
      for (std::size_t i = first; i < first + count; ++i) {
        kiv::lzrhw::Scene scene;
        scene.scans = kiv::lzrhw::Sweeps(symbols[i % symbols.size()], kScansPerRead);
        const std::size_t before = notified;
        const auto played = Clock::now();
        kiv::lzrhw::Play(std::move(scene));  // the next scan the driver takes is the read's first
        win::MSG msg;
        while (notified == before && win::GetMessage(&msg, 0, 0, 0) > 0) win::DispatchMessage(&msg);
        const auto firstScan = kiv::lzrhw::FirstScanTaken();
        if (notified == before || !firstScan) Fail("a read without its first scan or its 0x930");
        us.fromFirstScan.push_back(std::chrono::duration<double, std::micro>(notifiedAt - firstScan->at).count());
        us.fromPlay.push_back(std::chrono::duration<double, std::micro>(notifiedAt - played).count());
        us.oneCpu.push_back(firstScan->cpu == notifiedCpu);
        driver.Request(Code::TakeRecord, nullptr, 0, record, sizeof record);
      }
      driver.Request(Code::CloseSession, nullptr, 0, nullptr, 0);  // stops the scan
    };
    // The floor: the decoder alone on the same scans, with the driver's options, while the
    // driver is idle (no session: the decoder's state is not shared with a scan).
    const auto floor = [&](std::size_t first, std::size_t count) {
      std::uint8_t data[kDecodeDataCapacity];
      std::uint16_t length = 0;
      for (std::size_t i = first; i < first + count; ++i) {
        const auto sweeps = kiv::lzrhw::Sweeps(symbols[i % symbols.size()], kScansPerRead);
        const auto t0 = Clock::now();
        for (const auto& scan : sweeps)
          Decode_Req(scan.widths.data(), scan.widths.data() + scan.widths.size(), data, &length, 0, 50, 80);
        decodeUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
      }
    };
    // In rounds, the driver and the floor in turn: a change in the machine's load between them
    // moves both alike.
    for (std::size_t first = 0; first < reads; first += kReadsPerRound) {
      const std::size_t count = std::min(kReadsPerRound, reads - first);
      session(true, first, count, signalledUs);
      session(false, first, count, quietUs);
      floor(first, count);
    }
    win::DestroyWindow(hwnd);
  }
  kiv::devices::UnloadDrivers();
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);

  const Percentiles decode = Of(decodeUs);
  const auto line = [&](const char* what, const std::vector<double>& us) {
    const Percentiles p = Of(us);
    std::printf("  %-40s p50 %7.1f us   p99 %7.1f us   ratio %.2f\n", what, p.p50, p.p99, p.p50 / decode.p50);
  };
  std::printf("laser read, first scan to 0x930 (read mode 3, CMPCNT 3, unpaced), %zu reads each\n", reads);
  line("driver, buzzer and LED", signalledUs.fromFirstScan);
  line("driver, no good-read signals", quietUs.fromFirstScan);
  std::printf("  %-40s p50 %7.1f us   p99 %7.1f us\n", "Decode_Req x4 (floor)", decode.p50, decode.p99);
  std::printf("  for information: a user feels none of it while p99 stays under 1 ms (scans come 10 ms apart)\n");
  std::printf("from the play call to 0x930 (adds the scene's hand-over; for information, no target)\n");
  line("driver, buzzer and LED, from play", signalledUs.fromPlay);
  line("driver, no good-read signals, from play", quietUs.fromPlay);
  std::printf("by where the kernel ran the scanning thread and the window's thread (for information)\n");
  const auto placed = [&](const char* what, const Spans& spans) {
    std::vector<double> apart, together;
    for (std::size_t i = 0; i < spans.fromFirstScan.size(); ++i)
      (spans.oneCpu[i] ? together : apart).push_back(spans.fromFirstScan[i]);
    for (const auto& [where, us] : {std::pair{"two CPUs", &apart}, std::pair{"one CPU", &together}}) {
      if (us->empty()) continue;
      const std::string label = std::string(what) + ", " + where;
      char share[48];
      std::snprintf(share, sizeof share, "   %3.0f %% of reads", 100.0 * us->size() / spans.fromFirstScan.size());
      const Percentiles p = Of(*us);
      std::printf("  %-40s p50 %7.1f us   p99 %7.1f us   ratio %.2f%s\n", label.c_str(), p.p50, p.p99,
                  p.p50 / decode.p50, share);
    }
  };
  placed("driver, buzzer and LED", signalledUs);
  placed("driver, no good-read signals", quietUs);
  return 0;
}
