// imager_read_bench: how long an imager read takes on the application's side, from the trigger
// (the hot key's handling: KivImagerReader, PictorLib, the engine reading the PNG it sees) to
// message 0x930 (wParam 0, lParam 2) at the window, beside the bare ZXing-cpp call on the same
// PNGs (the PNG loaded and read with the same hints), in one run. Prints ms per image for both
// (median) and their ratio; the target is 1.2 or less.
//
//   LD_LIBRARY_PATH=build/bin build/bin/imager_read_bench [reads]   (default 300)
//
// The terminal's engine library is a copy in the terminal's \Windows folder; it finds the
// build's libraries through LD_LIBRARY_PATH, as every program run from a build does.
#include <cairo.h>
#include <stdlib.h>

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "eeprom/eeprom.h"
#include "kivapp/kiv_imager_reader.h"
#include "kivapp/terminal_folders.h"
#include "pictures.h"
#include "platform/machine/machine.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/windows/keyboard.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"
#include "scancore/imager.h"
#include "termsys/termsys.h"

namespace {

using Clock = std::chrono::steady_clock;

void Fail(const char* what) {
  std::fprintf(stderr, "imager_read_bench: %s\n", what);
  std::exit(1);
}

// A terminal of its own with the imager fitted and its engine installed.
std::filesystem::path MakeTerminal() {
  std::string root = (std::filesystem::temp_directory_path() / "kiv-imager-bench-XXXXXX").string();
  if (::mkdtemp(root.data()) == nullptr) Fail("no temporary folder");
  std::ofstream(std::filesystem::path(root) / "machine.ini") << "[machine]\nkind=terminal\n";
  kiv::machine::Use(root);
  win::HKEY key = 0;
  win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, u"Platform", 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr);
  const std::u16string name = u"ZK113";
  win::RegSetValueEx(key, u"Name", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(name.c_str()),
                     static_cast<win::DWORD>(2 * (name.size() + 1)));
  const win::DWORD build = 1000;
  win::RegSetValueEx(key, u"Build", 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&build), sizeof build);
  win::RegCloseKey(key);
  if (!kiv::eeprom::WriteWord(106, 0x4)) Fail("cannot write the EEPROM fixture");
  const std::filesystem::path windows = std::filesystem::path(root) / "device" / "Windows";
  std::filesystem::create_directories(windows);
  std::filesystem::create_directories(std::filesystem::path(root) / "device" / "KIV" / "WORK");
  std::filesystem::copy_file(kiv::process::ProgramFolder() / "ScanCoreA.dll", windows / "ScanCoreA.dll");
  kiv::app::SetProgramFolder(u"\\KIV\\BIN");
  return root;
}

// The peer: the PNG loaded and read by ZXing-cpp with the engine's hints.
bool BareRead(const std::filesystem::path& picture) {
  cairo_surface_t* png = cairo_image_surface_create_from_png(picture.c_str());
  bool read = false;
  if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(png);
    const ZXing::ImageView view(cairo_image_surface_get_data(png), cairo_image_surface_get_width(png),
                                cairo_image_surface_get_height(png), ZXing::ImageFormat::BGRX,
                                cairo_image_surface_get_stride(png));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    read = !ZXing::ReadBarcodes(view, hints).empty();
  }
  cairo_surface_destroy(png);
  return read;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t reads = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 300;
  const std::filesystem::path root = MakeTerminal();
  using kiv::lzr::testing::Picture;
  const std::vector<std::filesystem::path> pictures{
      kiv::lzr::testing::BarcodePicture(Picture::QrCode, "LOT-7;QTY-12;SHELF-3", root),
      kiv::lzr::testing::BarcodePicture(Picture::Ean13, "490123456789", root),
      kiv::lzr::testing::BarcodePicture(Picture::Code128, "PALLET-000123", root)};

  // Each round reads one picture three ways, one after the other, so that all three see the
  // same load on the machine: through the reader (trigger to 0x930), through the imager
  // stand-in's own decode wait alone (no PictorLib, no reader), and by ZXing-cpp alone.
  std::vector<double> readerMs, coreMs, bareMs;
  std::size_t notified = 0;
  kiv::windows::WindowOptions options;
  options.className = u"KivImagerBench";
  options.proc = [&](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) -> win::LRESULT {
    if (message == 0x930 && wParam == 0 && lParam == 2) ++notified;
    return win::DefWindowProc(hwnd, message, wParam, lParam);
  };
  const win::HWND window = kiv::windows::Create(options);
  {
    kiv::app::KivImagerReader reader;
    if (reader.Connect() != 0) Fail("the imager does not connect");
    reader.SetWindow(window);
    reader.Open(0x20C, 0x80);
    const win::BYTE trigger = kiv::app::KivImagerReader::TriggerKeys()[0];
    kiv::keyboard::DeviceKey(trigger, true);
    const auto since = [](Clock::time_point start) {
      return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    for (std::size_t i = 0; i < reads; ++i) {
      const std::filesystem::path& picture = pictures[i % pictures.size()];
      const std::size_t before = notified;
      auto start = Clock::now();
      kiv::scancore::Show({picture});
      reader.OnHotKey(1, 0);
      win::MSG msg;
      while (notified == before && win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
      if (notified == before) Fail("a read was not notified");
      readerMs.push_back(since(start));

      start = Clock::now();
      kiv::scancore::Show({picture});
      std::vector<kiv::scancore::Read> got;
      if (kiv::scancore::WaitForDecode(5000, 1, {}, &got) != kiv::scancore::Waited::Read) Fail("the engine read nothing");
      coreMs.push_back(since(start));

      start = Clock::now();
      if (!BareRead(picture)) Fail("ZXing-cpp read nothing");
      bareMs.push_back(since(start));
    }
    kiv::keyboard::DeviceKey(trigger, false);
    reader.Close();
  }
  win::DestroyWindow(window);
  // The beep of a good read alone: the system library's part of the reader's time.
  std::vector<double> beepMs;
  for (std::size_t i = 0; i < std::min<std::size_t>(reads, 50); ++i) {
    const auto start = Clock::now();
    SysPlayBuzzer(3, 0, 0);
    beepMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  const double reader = Median(readerMs);
  const double bare = Median(bareMs);
  std::printf("imager read, trigger to 0x930 (0, 2): %.3f ms per image (median of %zu)\n", reader, reads);
  std::printf("ZXing-cpp alone, PNG loaded and read:  %.3f ms per image\n", bare);
  std::printf("ratio %.2f (target 1.2 or less)\n", reader / bare);
  std::printf("of the reader's time: the imager stand-in's decode wait alone %.3f ms, the good-read beep "
              "(SysPlayBuzzer) alone %.3f ms\n",
              Median(coreMs), Median(beepMs));
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return 0;
}
