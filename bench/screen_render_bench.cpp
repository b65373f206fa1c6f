// Painting a whole terminal screen (the generator's Orders screen with the example bitmaps, a
// field focused) into a new frame, on the pixel canvas and on the recording canvas, beside the
// screen's 250 ms clock timer; a plain fill of the whole screen is the floor. Target: a frame
// in under a tenth of the timer period.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench_times.h"
#include "orders_screen.h"
#include "platform/drawing/canvas.h"
#include "platform/paint/paint.h"

namespace {

constexpr double kTimerPeriodMs = 250.0;

using kiv::bench::FillFloor;

BENCHMARK(FillFloor)->Unit(benchmark::kMillisecond);

void RenderPixels(benchmark::State& state) {
  kiv::bench::ShowOrdersScreen();
  for (auto _ : state) {
    kiv::canvas::Canvas frame(240, 320);
    kiv::paint::PaintScreen(frame);
    benchmark::DoNotOptimize(frame.GetPixel(120, 160));
  }
}
BENCHMARK(RenderPixels)->Unit(benchmark::kMillisecond);

void RenderRecording(benchmark::State& state) {
  kiv::bench::ShowOrdersScreen();
  for (auto _ : state) {
    kiv::canvas::Canvas frame(std::make_unique<kiv::canvas::RecordingSurface>(240, 320));
    kiv::paint::PaintScreen(frame);
    benchmark::DoNotOptimize(&frame);
  }
}
BENCHMARK(RenderRecording)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kiv::bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& ms = reporter.times;
  if (ms.count("RenderPixels") != 0 && ms.count("RenderRecording") != 0 && ms.count("FillFloor") != 0) {
    std::printf("ms per frame of the whole screen: pixels %.3f (%.1f x the fill floor of %.3f), recording %.3f; "
                "the clock timer's period %.0f ms: a frame takes %.4f (pixels) and %.4f (recording) of it "
                "(target: under 0.1)\n",
                ms["RenderPixels"], ms["RenderPixels"] / ms["FillFloor"], ms["FillFloor"], ms["RenderRecording"],
                kTimerPeriodMs, ms["RenderPixels"] / kTimerPeriodMs, ms["RenderRecording"] / kTimerPeriodMs);
  }
  return 0;
}
