// The menu program's start to the first paint of its main page (LOGIN 0, the status bar
// running), beside a bare dialog built from the same form INI and painted once, both on the
// virtual clock, so the fixed waits of the start cost no host time: the wall time of each and
// their ratio (target: at most 3), and the virtual time the menu's start took, which must equal
// its fixed waits (1000 ms after the API sets and 10 ms after finding the bar).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "bench_times.h"
#include "kivapp/screens/kiv_base_dlg.h"
#include "kivapp/terminal_folders.h"
#include "kivmenu/menu_dlg.h"
#include "kivmenu/menu_shell.h"
#include "platform/clock/clock.h"
#include "platform/drawing/canvas.h"
#include "platform/machine/machine.h"
#include "platform/paint/paint.h"
#include "platform/text/utf16le.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"
#include "termsys/device.h"

namespace {

namespace fs = std::filesystem;

constexpr double kTargetRatio = 3.0;
constexpr std::uint64_t kFixedWaitsMs = 1000 + 10;

// The menu's screen: title, nine item buttons, four key buttons, the send button.
constexpr char16_t kForm[] =
    u"[DIALOG]\r\nRECT=0,0,240,300\r\n[STATIC]\r\n01=1000,0,0,240,24,00,00,00,C,Title\r\n[IMGBTN]\r\n"
    u"01=2001,8,30,224,18,0,0,0,C,\r\n02=2002,8,50,224,18,0,0,0,C,\r\n03=2003,8,70,224,18,0,0,0,C,\r\n"
    u"04=2004,8,90,224,18,0,0,0,C,\r\n05=2005,8,110,224,18,0,0,0,C,\r\n06=2006,8,130,224,18,0,0,0,C,\r\n"
    u"07=2007,8,150,224,18,0,0,0,C,\r\n08=2008,8,170,224,18,0,0,0,C,\r\n09=2009,8,190,224,18,0,0,0,C,\r\n"
    u"10=1011,0,276,60,24,0,0,0,C,\r\n11=1012,60,276,60,24,0,0,0,C,\r\n12=1013,120,276,60,24,0,0,0,C,\r\n"
    u"13=1014,180,276,60,24,0,0,0,C,\r\n14=1057,0,250,240,24,0,0,0,C,\r\n"
    u"[FOCUS]\r\n01=2001\r\n02=2002\r\nSTART=2001\r\n[MENU]\r\nLOGIN=0\r\n[DATASEND]\r\nEXE=KivFlink.exe\r\n";
constexpr char16_t kPages[] =
    u"[MAIN]\r\nTITLE=Menu\r\nROW=5\r\nSENDMENU=1\r\n1=Orders,00,00,00,app,Orders.ini\r\n"
    u"2=Settings,00,00,00,menu,ENVMAKE\r\nF4=,00,00,00,menu,ENVMAKE\r\n";

void Write(const fs::path& file, std::u16string_view text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << "\xFF\xFE" << kiv::utf16le::ToBytes(text);
}

win::LRESULT BarProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

// One terminal machine with the menu's files and a status bar, for the whole run.
void Machine() {
  static const bool made = [] {
    std::string pattern = (fs::temp_directory_path() / "kiv-menu-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    const fs::path root = pattern;
    std::ofstream(root / "machine.ini") << "[machine]\nkind=terminal\ncodepage=932\n";
    Write(root / "device/KIV/INI/_MenuFrm.ini", kForm);
    Write(root / "device/KIV/INI/_Menu.ini", kPages);
    Write(root / "device/KIV/INI/_Msg.ini", u"[MESSAGE]\r\n10018=Use the box\r\n10019=Send\r\n");
    // What every terminal holds besides: its system settings and its data folder (empty).
    Write(root / "device/KIV/SYSINI/_System.ini",
          u"[INFO]\r\nGROUP=001\r\nTERM=002\r\nSVIP=192.168.0.10\r\nPORT=12345\r\n[COMM]\r\nDEVICE=0\r\nIOBOXSEND=1\r\n");
    fs::create_directories(root / "device/KIV/HTOUT");
    fs::create_directories(root / "device/KIV/BIN");
    fs::create_directories(root / "device/KIV/WORK");
    kiv::machine::Use(root);
    kiv::app::SetProgramFolder(u"\\KIV\\BIN");
    kiv::termsys::Reset();
    kiv::canvas::SetScreenKind(kiv::canvas::ScreenKind::Recording);
    win::WNDCLASS wc;
    wc.lpfnWndProc = BarProc;
    wc.lpszClassName = kiv::menu::kBarClass;
    win::RegisterClass(&wc);
    win::CreateWindowEx(0, kiv::menu::kBarClass, kiv::menu::kBarTitle, win::WS_POPUP, 0, 0, 240, 20, 0, 0, 0, nullptr);
    kiv::clock::UseVirtual(true);
    return true;
  }();
  (void)made;
}

// Paints the screen once at the first moment the thread has nothing left to do, then ends the
// dialog that end() names; *virtualMs: the virtual time from start to that paint, *hostSeconds
// the host time (the ending is not timed).
template <class End>
void PaintOnceThenEnd(std::uint64_t* virtualMs, double* hostSeconds, End end) {
  const std::uint64_t start = kiv::clock::NowMs();
  const auto hostStart = std::chrono::steady_clock::now();
  auto painted = std::make_shared<bool>(false);
  kiv::messages::SetIdleHook([painted, start, hostStart, end, virtualMs, hostSeconds] {
    if (*painted) return false;
    if (!end(false)) return false;  // not shown yet
    kiv::canvas::Canvas screen = kiv::canvas::MakeScreenCanvas(240, 320);
    kiv::paint::PaintScreen(screen);
    *virtualMs = kiv::clock::NowMs() - start;
    *hostSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - hostStart).count();
    *painted = true;
    end(true);
    return false;
  });
}

class BareDialog : public kiv::app::CKivBaseDlg {
 public:
  BareDialog() : CKivBaseDlg(kiv::menu::kMenuTemplateId, nullptr) {}
  win::BOOL OnInitDialog() override {
    if (!ini_.Open(u"\\KIV\\INI\\_MenuFrm.ini")) return win::FALSE;
    CKivBaseDlg::OnInitDialog();
    ini_.Close();
    SetCtrlFocus(focus_.GetStartFocus());
    return win::FALSE;
  }
};

std::uint64_t g_menuVirtualMs = 0;
std::uint64_t g_bareVirtualMs = 0;

void MenuStart(benchmark::State& state) {
  Machine();
  for (auto _ : state) {
    kiv::menu::CKivMenuApp app;
    double seconds = 0;
    PaintOnceThenEnd(&g_menuVirtualMs, &seconds, [&app](bool endNow) {
      kiv::menu::CKivMenuDlg* menu = app.Dialog();
      if (menu == nullptr || menu->m_hWnd == 0) return false;
      if (endNow) {
        menu->EndDialog(0);
        win::PostMessage(menu->m_hWnd, win::WM_NULL, 0, 0);
      }
      return true;
    });
    app.InitInstance(u"");
    kiv::messages::SetIdleHook({});
    state.SetIterationTime(seconds);
  }
}

void BareDialogFromTheForm(benchmark::State& state) {
  Machine();
  for (auto _ : state) {
    BareDialog dialog;
    double seconds = 0;
    PaintOnceThenEnd(&g_bareVirtualMs, &seconds, [&dialog](bool endNow) {
      if (dialog.m_hWnd == 0) return false;
      if (endNow) {
        dialog.EndDialog(0);
        win::PostMessage(dialog.m_hWnd, win::WM_NULL, 0, 0);
      }
      return true;
    });
    dialog.DoModal();
    kiv::messages::SetIdleHook({});
    state.SetIterationTime(seconds);
  }
}

BENCHMARK(MenuStart)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BareDialogFromTheForm)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kiv::bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double menu = reporter.times["MenuStart/manual_time"];
  const double bare = reporter.times["BareDialogFromTheForm/manual_time"];
  const double ratio = bare > 0 ? menu / bare : 0.0;
  std::printf("menu start to first paint %.3f ms, bare dialog from the same form %.3f ms (wall): ratio %.2f "
              "(target <= %.1f)\n",
              menu, bare, ratio, kTargetRatio);
  std::printf("virtual time of the menu's start %llu ms (its fixed waits: %llu ms), of the bare dialog %llu ms\n",
              static_cast<unsigned long long>(g_menuVirtualMs), static_cast<unsigned long long>(kFixedWaitsMs),
              static_cast<unsigned long long>(g_bareVirtualMs));
  return g_menuVirtualMs == kFixedWaitsMs ? 0 : 1;
}
