// A terminal screen's redraw on the desktop display (the generator's Orders screen with the
// example bitmaps, a field focused): the window thread's part (the machine's screen painted and
// its pixels read into a frame) and the host's part (the frame handed to the host thread and
// drawn into its window through SDL), beside the 16.7 ms of a 60 Hz frame. Without an X display
// SDL draws offscreen. A plain fill of the screen is the floor.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <thread>

#include "bench_times.h"
#include "orders_screen.h"
#include "display/host/frames.h"
#include "display/host/host_windows.h"
#include "platform/drawing/canvas.h"

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;

using kiv::bench::FillFloor;

BENCHMARK(FillFloor)->Unit(benchmark::kMillisecond);

void WindowThread(benchmark::State& state) {
  kiv::bench::ShowOrdersScreen();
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
  kiv::bench::ShowOrdersScreen();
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
