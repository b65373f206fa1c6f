// The PC status bar: its clock text, the simulated icons on the virtual clock, and the fixed
// answers another process gets to the status message.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../../../platform/tests/temp_machine.h"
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

TEST(KivDevClock, TheDateFollowsTheFormatAndTheTimeHasNoSeconds) {
  struct Case {
    ClockSettings settings;
    const char* text;
  };
  win::SYSTEMTIME t;
  t.wYear = 2026;
  t.wMonth = 3;
  t.wDay = 7;
  t.wDayOfWeek = 6;
  t.wHour = 9;
  t.wMinute = 5;
  t.wSecond = 59;
  ClockSettings japanese;
  japanese.format = u"%YY年%M月%D日 %W";
  japanese.week = u"日,月,火,水,木,金,土";
  ClockSettings percent;
  percent.format = u"%%%DD";
  const Case cases[] = {
      {ClockSettings{}, "2026/03/07(Sa) 09:05"},
      {japanese, "26年 3月 7日 土 09:05"},
      {percent, "%%07 09:05"},
  };
  for (const Case& c : cases) EXPECT_EQ(kiv::text::Utf16ToUtf8(ClockText(t, c.settings)), c.text);
}

TEST(KivDevStatus, FixedAnswers) {
  const win::LRESULT expected[] = {1, 50, 50, 0, 0};
  for (win::WPARAM w = 0; w < 5; ++w) EXPECT_EQ(DeviceStatus(w), expected[w]) << w;
}

class KivDevBar : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=PC\ncodepage=932\n");
    ::setenv("KIV_ROOT", root_.c_str(), 1);
    MakeDir("C/Kiv/VUVUDUZ");
  }
  void TearDown() override {
    kiv::clock::UseReal();
    TempMachine::TearDown();
  }
};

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
    if (at == 1000) {
      win::SendMessage(bar.Window(), setIcon, 1, 0);  // the battery icon is not switched
      win::SendMessage(bar.Window(), setIcon, 0, 1);
    }
    samples.push_back({at, bar.BatteryFrame(), bar.WlanFrame(), bar.WlanEnabled(), kiv::text::Utf16ToUtf8(bar.Clock())});
    if (at >= 31000) win::PostMessage(bar.Window(), win::WM_CLOSE, 0, 0);
    return 0;
  };
  const win::HWND sampler = kiv::windows::Create(options);
  win::SetTimer(sampler, 1, 500, nullptr);
  bar.DoModal();
  win::DestroyWindow(sampler);
  ASSERT_GE(samples.size(), 60u);
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.at);
    // Battery 0, 1, 2, ... every three seconds from the start; wireless 0, 1, ... every two
    // seconds from its enabling at one second.
    EXPECT_EQ(s.battery, static_cast<int>((s.at - 1) / 3000 % 6));
    EXPECT_EQ(s.wlanOn, s.at >= 1000);
    if (s.at > 1000) {
      EXPECT_EQ(s.wlan, static_cast<int>((s.at - 1001) / 2000 % 5));
    }
    EXPECT_EQ(s.clock, s.at < 30000 ? "2026/12/17(Th) 09:05" : "2026/12/17(Th) 09:06");
  }
}

TEST_F(KivDevBar, AnotherProcessGetsTheFixedAnswersWithinItsTimeOut) {
  const fs::path program = kiv::process::ProgramFolder() / "KivDev";
  ::setenv("LD_LIBRARY_PATH", kiv::process::ProgramFolder().c_str(), 1);
  const std::u16string path = kiv::text::Utf8ToUtf16(program.string());
  std::u16string line = u"\"" + path + u"\"";
  win::STARTUPINFO startup{};
  win::PROCESS_INFORMATION process{};
  ASSERT_TRUE(win::CreateProcess(path.c_str(), line.data(), nullptr, nullptr, 0, 0, nullptr, nullptr, &startup, &process));
  win::CloseHandle(process.hThread);
  win::HWND bar = 0;
  for (int i = 0; i < 2000 && bar == 0; ++i) {
    bar = win::FindWindow(nullptr, kTitle);
    if (bar == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_NE(bar, 0u);
  const win::UINT status = win::RegisterWindowMessage(u"KIVDEV_GET_DEVIE_STATUS");
  const win::DWORD expected[] = {1, 50, 50, 0};
  for (win::WPARAM w = 0; w < 4; ++w) {
    win::DWORD answer = 0xFFFF;
    EXPECT_NE(win::SendMessageTimeout(bar, status, w, 0, win::SMTO_NORMAL, 2000, &answer), 0) << w;
    EXPECT_EQ(answer, expected[w]) << w;
  }
  win::PostMessage(bar, win::WM_CLOSE, 0, 0);
  EXPECT_EQ(win::WaitForSingleObject(process.hProcess, 30000), win::WAIT_OBJECT_0);
  win::CloseHandle(process.hProcess);
}

}  // namespace
}  // namespace kiv::kivdev
