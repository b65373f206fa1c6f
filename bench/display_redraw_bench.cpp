// A terminal screen's redraw on the desktop display (the generator's Orders screen with the
// example bitmaps, a field focused): the window thread's part (the machine's screen painted and
// its pixels read into a frame) and the host's part (the frame handed to the host thread and
// drawn into its window through SDL), beside the 16.7 ms of a 60 Hz frame. Without an X display
// SDL draws offscreen. A plain fill of the screen is the floor.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "bench_times.h"
#include "display/host/frames.h"
#include "display/host/host_windows.h"
#include "kivapp/screens/kiv_base_dlg.h"
#include "kivapp/terminal_folders.h"
#include "platform/drawing/canvas.h"
#include "platform/machine/machine.h"

namespace {

namespace fs = std::filesystem;

constexpr double kFrameMs = 1000.0 / 60.0;

class BenchScreen : public kiv::app::CKivBaseDlg {
 public:
  BenchScreen() : CKivBaseDlg(100, nullptr) {}
  win::BOOL OnInitDialog() override {
    if (!ini_.Open(u"\\KIV\\INI\\Orders.ini")) return win::FALSE;
    CKivBaseDlg::OnInitDialog();
    ini_.Close();
    SetCtrlFocus(focus_.GetStartFocus());
    frame_.On(GetDlgItem(focus_.GetStartFocus()), this, 2);
    return win::FALSE;
  }
};

// One terminal machine with the screen shown, for the whole run.
void ShowScreen() {
  static const bool shown = [] {
    std::string pattern = (fs::temp_directory_path() / "kiv-display-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    const fs::path root = pattern;
    std::ofstream(root / "machine.ini") << "[machine]\nkind=terminal\ncodepage=932\n";
    const fs::path source = KIV_SOURCE_DIR;
    fs::create_directories(root / "device/KIV/BIN");
    fs::copy(source / "generator/KivGene/tests/golden/chain/WORK/HTSEND/9/INI", root / "device/KIV/INI");
    fs::copy(source / "examples/system/GENEMAN/9/en/BMP", root / "device/KIV/BMP");
    kiv::machine::Use(root);
    kiv::app::SetProgramFolder(u"\\KIV\\BIN");
    auto* s = new BenchScreen;
    if (!s->Create(100, nullptr)) std::abort();
    return true;
  }();
  benchmark::DoNotOptimize(shown);
}

void FillFloor(benchmark::State& state) {
  for (auto _ : state) {
    kiv::canvas::Canvas frame(240, 320);
    frame.SetBkColor(win::RGB(255, 248, 211));
    const win::RECT all{0, 0, 240, 320};
    frame.ExtTextOut(0, 0, win::ETO_OPAQUE, &all, u"");
    benchmark::DoNotOptimize(frame.GetPixel(0, 0));
  }
}
BENCHMARK(FillFloor)->Unit(benchmark::kMillisecond);

void WindowThread(benchmark::State& state) {
  ShowScreen();
  const kiv::display::Settings settings;
  for (auto _ : state) {
    std::vector<kiv::display::Frame> frames = kiv::display::PaintTerminalScreen(settings);
    benchmark::DoNotOptimize(frames.front().pixels.data());
  }
}
BENCHMARK(WindowThread)->Unit(benchmark::kMillisecond);

// The host's part at the scale the desktop script uses: a frame differing from the last one
// handed over, until the host thread has drawn it.
void HostThread(benchmark::State& state) {
  ShowScreen();
  kiv::display::Settings settings;
  settings.scale = static_cast<int>(state.range(0));
  std::vector<kiv::display::Frame> frames = kiv::display::PaintTerminalScreen(settings);
  static kiv::display::HostWindows* host = nullptr;
  if (host == nullptr) host = new kiv::display::HostWindows([] {}, true, 0);
  // Hands a frame over and waits until it is drawn; false when SDL could not start.
  auto redraw = [&] {
    const std::uint64_t before = host->Presented();
    frames.front().pixels[0] ^= 0x00FFFFFFu;
    host->Show(frames);
    while (host->Presented() == before) {
      if (!host->Failure().empty()) return false;
      std::this_thread::yield();
    }
    return true;
  };
  // The window is made at the first frame of its size: outside the measured redraws.
  if (!redraw()) {
    state.SkipWithError(host->Failure().c_str());
    return;
  }
  for (auto _ : state) redraw();
}
BENCHMARK(HostThread)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("DISPLAY") == nullptr) ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  kiv::bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& ms = reporter.times;
  if (ms.count("WindowThread") != 0 && ms.count("FillFloor") != 0) {
    const double host1 = ms.count("HostThread/1/real_time") != 0 ? ms["HostThread/1/real_time"] : -1;
    const double host2 = ms.count("HostThread/2/real_time") != 0 ? ms["HostThread/2/real_time"] : -1;
    std::printf("ms per redraw of a terminal screen: window thread %.3f (%.1f x the fill floor of %.3f), host window "
                "%.3f at scale 1 and %.3f at scale 2; a 60 Hz frame is %.1f ms: a redraw takes %.3f of it at scale 1, "
                "%.3f at scale 2 (target: far below 1)\n",
                ms["WindowThread"], ms["WindowThread"] / ms["FillFloor"], ms["FillFloor"], host1, host2, kFrameMs,
                (ms["WindowThread"] + host1) / kFrameMs, (ms["WindowThread"] + host2) / kFrameMs);
  }
  return 0;
}
