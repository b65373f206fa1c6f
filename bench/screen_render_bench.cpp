// Painting a whole terminal screen (the generator's Orders screen with the example bitmaps, a
// field focused) into a new frame, on the pixel canvas and on the recording canvas, beside the
// screen's 250 ms clock timer; a plain fill of the whole screen is the floor. Target: a frame
// in under a tenth of the timer period.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench_times.h"
#include "kivapp/screens/kiv_base_dlg.h"
#include "kivapp/terminal_folders.h"
#include "platform/drawing/canvas.h"
#include "platform/machine/machine.h"
#include "platform/paint/paint.h"

namespace {

namespace fs = std::filesystem;

constexpr double kTimerPeriodMs = 250.0;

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
BenchScreen& Screen() {
  static BenchScreen* screen = [] {
    std::string pattern = (fs::temp_directory_path() / "kiv-screen-bench-XXXXXX").string();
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
    return s;
  }();
  return *screen;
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

void RenderPixels(benchmark::State& state) {
  Screen();
  for (auto _ : state) {
    kiv::canvas::Canvas frame(240, 320);
    kiv::paint::PaintScreen(frame);
    benchmark::DoNotOptimize(frame.GetPixel(120, 160));
  }
}
BENCHMARK(RenderPixels)->Unit(benchmark::kMillisecond);

void RenderRecording(benchmark::State& state) {
  Screen();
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
