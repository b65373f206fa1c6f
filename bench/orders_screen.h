// The generator's Orders screen (the golden chain's INI set with the example bitmaps, its first
// field focused) shown on a terminal machine of its own, for the benchmarks that paint it, and
// their floor: a plain fill of the whole screen.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kivapp/screens/kiv_base_dlg.h"
#include "kivapp/terminal_folders.h"
#include "platform/drawing/canvas.h"
#include "platform/machine/machine.h"

namespace kiv::bench {

class OrdersScreen : public kiv::app::CKivBaseDlg {
 public:
  OrdersScreen() : CKivBaseDlg(100, nullptr) {}
  win::BOOL OnInitDialog() override {
    if (!ini_.Open(u"\\KIV\\INI\\Orders.ini")) return win::FALSE;
    CKivBaseDlg::OnInitDialog();
    ini_.Close();
    SetCtrlFocus(focus_.GetStartFocus());
    frame_.On(GetDlgItem(focus_.GetStartFocus()), this, 2);
    return win::FALSE;
  }
};

// Made at the first call, on a terminal machine in a temporary folder, for the whole run.
inline OrdersScreen& ShowOrdersScreen() {
  static OrdersScreen* screen = [] {
    namespace fs = std::filesystem;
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
    auto* s = new OrdersScreen;
    if (!s->Create(100, nullptr)) std::abort();
    return s;
  }();
  return *screen;
}

inline void FillFloor(benchmark::State& state) {
  for (auto _ : state) {
    kiv::canvas::Canvas frame(240, 320);
    frame.SetBkColor(win::RGB(255, 248, 211));
    const win::RECT all{0, 0, 240, 320};
    frame.ExtTextOut(0, 0, win::ETO_OPAQUE, &all, u"");
    benchmark::DoNotOptimize(frame.GetPixel(0, 0));
  }
}

}  // namespace kiv::bench
