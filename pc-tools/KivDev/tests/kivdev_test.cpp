// The PC status bar: its clock text, the simulated icons on the virtual clock, and the fixed
// answers another process gets to the status message.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../../../platform/tests/bmp_writer.h"
#include "../../../platform/tests/golden_picture.h"
#include "../../../platform/tests/program_runs.h"
#include "../../../platform/tests/temp_machine.h"
#include "platform/drawing/canvas.h"
#include "platform/paint/paint.h"
#include "kivdev/kivdev_dlg.h"
#include "platform/base/handles.h"
#include "platform/clock/clock.h"
#include "platform/clock/wait.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "platform/windows/messages.h"
#include "platform/windows/registered_messages.h"
#include "platform/windows/timers.h"
#include "platform/windows/windows.h"

namespace kiv::kivdev {
namespace {

namespace fs = std::filesystem;

using kiv::testing::WriteBmp;

TEST(KivDevClock, TheDateFollowsTheFormatAndTheTimeHasNoSeconds) {
  struct Case {
    ClockSettings settings;
    const char* text;
  };
  win::SYSTEMTIME t;
  t.wYear = 2026;
  t.wMonth = 3;
  t.wDay = 7;
  // Days count from Sunday as 0, so 6 picks the seventh name of the list, 土 in the Japanese
  // settings below.
  t.wDayOfWeek = 6;
  t.wHour = 9;
  t.wMinute = 5;
  // At 59 seconds the expected text still says 09:05: the seconds are dropped, not rounded.
  t.wSecond = 59;
  ClockSettings japanese;
  japanese.format = u"%YY年%M月%D日 %W";
  japanese.week = u"日,月,火,水,木,金,土";
  ClockSettings percent;
  // A doubled percent sign is no escape here: the first two stay as they are and %DD becomes 07.
  percent.format = u"%%%DD";
  const Case cases[] = {
      {ClockSettings{}, "2026/03/07(Sa) 09:05"},
      {japanese, "26年 3月 7日 土 09:05"},
      {percent, "%%07 09:05"},
  };
  for (const Case& c : cases) EXPECT_EQ(kiv::text::Utf16ToUtf8(ClockText(t, c.settings)), c.text);
}

TEST(KivDevStatus, FixedAnswers) {
  // Numbers 3 and 4 lie past the table of three answers and must give 0.
  const win::LRESULT expected[] = {1, 50, 50, 0, 0};
  for (win::WPARAM w = 0; w < 5; ++w) EXPECT_EQ(DeviceStatus(w), expected[w]) << w;
}

// Gives each test a temporary machine with the program folder in it, fresh icon counters and,
// afterwards, the real clock again.
class KivDevBar : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=PC\ncodepage=932\n");
    ::setenv("KIV_ROOT", root_.c_str(), 1);
    MakeDir("C/Kiv/VUVUDUZ");
    // The counters outlive a bar, so without this the frames would depend on which tests ran
    // before.
    ResetSimulatedValues();
  }
  void TearDown() override {
    // The virtual clock is a setting of the process and would otherwise reach the tests that
    // follow.
    kiv::clock::UseReal();
    TempMachine::TearDown();
  }
};

// A second window with its own 500 ms timer watches the bar. Its messages are handled by the loop
// inside DoModal, so it can record the bar's state there and finally close it; the checks come
// after the loop.
TEST_F(KivDevBar, IconsStepOnTheirTimersAndTheClockChangesAtTheMinute) {
  kiv::clock::UseVirtual(true);
  kiv::clock::SetLocalStart("2026-12-17T09:05:30");
  CKivDevDlg bar(u"C:\\Kiv\\VUVUDUZ");
  struct Sample {
    std::uint64_t at;
    int battery;
    int wlan;
    bool wlanOn;
    std::string clock;
  };
  std::vector<Sample> samples;
  kiv::windows::WindowOptions options;
  const std::uint64_t start = kiv::clock::NowMs();
  const win::UINT setIcon = win::RegisterWindowMessage(u"KIVDEV_SET_ICON_ENABLED");
  options.proc = [&](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
    if (m != win::WM_TIMER) return win::DefWindowProc(h, m, w, l);
    const std::uint64_t at = kiv::clock::NowMs() - start;
    // The requests are sent before the sample is taken, so the sample at 1000 already shows the
    // wireless icon on.
    if (at == 1000) {
      win::SendMessage(bar.Window(), setIcon, 1, 0);  // the battery icon is not switched
      win::SendMessage(bar.Window(), setIcon, 0, 1);
    }
    samples.push_back({at, bar.BatteryFrame(), bar.WlanFrame(), bar.WlanEnabled(), kiv::text::Utf16ToUtf8(bar.Clock())});
    // Posted, not sent, so the close is handled after this procedure has returned.
    if (at >= 31000) win::PostMessage(bar.Window(), win::WM_CLOSE, 0, 0);
    return 0;
  };
  const win::HWND sampler = kiv::windows::Create(options);
  win::SetTimer(sampler, 1, 500, nullptr);
  bar.DoModal();
  win::DestroyWindow(sampler);
  // A tick every 500 ms up to 31000 makes about 62 samples; the check keeps the loop below from
  // passing on too few.
  ASSERT_GE(samples.size(), 60u);
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.at);
    // Battery 0, 1, 2, ... every three seconds from the start; wireless 0, 1, ... every two
    // seconds from its enabling at one second.
    EXPECT_EQ(s.battery, static_cast<int>((s.at - 1) / 3000 % 6));
    EXPECT_EQ(s.wlanOn, s.at >= 1000);
    if (s.at > 1000) {
      // Steps are counted from the enabling: 3000 gives 1999 / 2000 = 0 and 3500 gives 1. The
      // sample at 1000 is left out, as the unsigned subtraction would wrap.
      EXPECT_EQ(s.wlan, static_cast<int>((s.at - 1001) / 2000 % 5));
    }
    // The minute turns at 30 s; the clock looks every 300 ms.
    if (s.at < 30000) {
      EXPECT_EQ(s.clock, "2026/12/17(Th) 09:05");
    } else if (s.at >= 30300) {
      // The clock starts at 09:05:30. A sample between 30000 and 30300 is not judged, because the
      // bar may not have looked yet.
      EXPECT_EQ(s.clock, "2026/12/17(Th) 09:06");
    }
  }
}

// Runs the real program, so the query crosses a process border and depends on both sides
// registering the same message text.
TEST_F(KivDevBar, AnotherProcessGetsTheFixedAnswersWithinItsTimeOut) {
  const fs::path program = kiv::process::ProgramFolder() / "KivDev";
  ::setenv("LD_LIBRARY_PATH", kiv::process::ProgramFolder().c_str(), 1);
  const win::HANDLE process = kiv::testing::StartProgram(program, u"");
  ASSERT_NE(process, 0u);
  win::HWND bar = 0;
  // Waits for the window to appear, at most 2000 times 5 ms, about ten seconds.
  for (int i = 0; i < 2000 && bar == 0; ++i) {
    bar = win::FindWindow(nullptr, kTitle);
    if (bar == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_NE(bar, 0u);
  const win::UINT status = win::RegisterWindowMessage(u"KIVDEV_GET_DEVIE_STATUS");
  const win::DWORD expected[] = {1, 50, 50, 0};
  for (win::WPARAM w = 0; w < 4; ++w) {
    // None of the expected answers is 0xFFFF, so an answer that was not written shows up.
    win::DWORD answer = 0xFFFF;
    EXPECT_NE(win::SendMessageTimeout(bar, status, w, 0, win::SMTO_NORMAL, 2000, &answer), 0) << w;
    EXPECT_EQ(answer, expected[w]) << w;
  }
  win::PostMessage(bar, win::WM_CLOSE, 0, 0);
  // Besides the code, this shows that the posted close really ends the program.
  EXPECT_EQ(kiv::testing::ExitCodeOf(process), 0u);
  win::CloseHandle(process);
}

TEST_F(KivDevBar, TheBarsPictureEqualsTheGoldenOne) {
  // Pictures from BMP beside the program folder: a grey bar, and icon strips whose frames differ.
  const fs::path bmp = root_ / "C/Kiv/BMP";
  // A small picture of 24 by 2 pixels, so the bar has to stretch it to 240 by 20.
  WriteBmp(bmp / "area_system.bmp", 24, 2, [](int, int) { return 0xC0C8D0u; });
  // Six frames of 16 pixels, each a shade apart, with white rows above and below the coloured
  // band.
  WriteBmp(bmp / "Battery.bmp", 96, 16, [](int x, int y) { return y > 3 && y < 12 ? 0x20A020u + (x / 16) * 0x202000u : 0xFFFFFFu; });
  // The coloured part grows with the frame: frame 0 has row 15 alone, frame 4 has rows 3 to 15.
  WriteBmp(bmp / "WLan.bmp", 80, 16, [](int x, int y) { return y >= 15 - 3 * (x / 16) ? 0x2040E0u : 0xFFFFFFu; });
  WriteBmp(bmp / "Key.bmp", 80, 16, [](int x, int y) { return (x + y) % 4 == 0 ? 0x000000u : 0xF0E040u; });
  kiv::clock::UseVirtual(true);
  kiv::clock::SetLocalStart("2026-12-17T09:05:30");
  kiv::canvas::SetScreenKind(kiv::canvas::ScreenKind::Pixels);
  CKivDevDlg bar(u"C:\\Kiv\\VUVUDUZ");
  // White pixels of the battery and wireless icons let the bar show through; the key is opaque.
  win::COLORREF batteryWhite = 0, batteryGreen = 0, wlanWhite = 0, keyPixel = 0;
  const win::UINT setIcon = win::RegisterWindowMessage(u"KIVDEV_SET_ICON_ENABLED");
  kiv::windows::WindowOptions options;
  options.proc = [&](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
    if (m != win::WM_TIMER) return win::DefWindowProc(h, m, w, l);
    // One tick is enough; the timer must not start a second picture.
    win::KillTimer(h, w);
    win::SendMessage(bar.Window(), setIcon, 0, 1);
    kiv::canvas::Canvas canvas(240, 20);
    kiv::paint::PaintWindow(bar.Window(), canvas);
    kiv::testing::ExpectGoldenPicture(canvas, root_, "pc-tools/KivDev/tests/golden", "bar.png");
    // The battery's place starts at (20, 2), so this is icon pixel (1, 1), in a white row; y = 8
    // below is icon row 6, inside the coloured band.
    batteryWhite = canvas.GetPixel(21, 3);
    batteryGreen = canvas.GetPixel(21, 8);
    wlanWhite = canvas.GetPixel(3, 3);
    // Key pixel (1, 1): the sum 2 is not divisible by 4, so the strip has its yellow there.
    keyPixel = canvas.GetPixel(223, 3);
    win::PostMessage(bar.Window(), win::WM_CLOSE, 0, 0);
    return 0;
  };
  const win::HWND painter = kiv::windows::Create(options);
  win::SetTimer(painter, 1, 3500, nullptr);  // battery frame 1, the clock at 09:05
  bar.DoModal();
  win::DestroyWindow(painter);
  const win::COLORREF background = win::RGB(0xC0, 0xC8, 0xD0);
  EXPECT_EQ(batteryWhite, background);
  EXPECT_EQ(wlanWhite, background);
  EXPECT_NE(batteryGreen, background);
  EXPECT_EQ(keyPixel, win::RGB(0xF0, 0xE0, 0x40)) << "the key icon is copied as it is";
}

}  // namespace
}  // namespace kiv::kivdev
