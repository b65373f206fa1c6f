#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bezel/bezel_dlg.h"
#include "bezel/guard_dlg.h"
#include "bezel/reset_time.h"
#include "bezel/save_desktop.h"
#include "bezel_test_support.h"
#include "platform/clock/clock.h"
#include "platform/drawing/canvas.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"
#include "termsys/device.h"

namespace {

namespace fs = std::filesystem;
using bezel::CBezelDlg;
using bezel::testing::kFolder;
using bezel::testing::kIni;
using bezel::testing::kIniHost;
using bezel::testing::Utf16File;
using kiv::termsys::DeviceState;

// Seconds of a local time given as "YYYY-MM-DD hh:mm:ss" in the test's zone.
std::int64_t Local(const char* text) {
  std::tm t{};
  std::sscanf(text, "%d-%d-%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec);
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

class BezelReset : public bezel::testing::BarMachine {
 protected:
  // Starts the bar at start (local time), then resumes it at each of the times; ends it.
  void StartAndResume(const char* start, std::vector<const char*> resumes, std::function<void()> atResume = {}) {
    ASSERT_TRUE(kiv::clock::SetLocalStart(start));
    CBezelDlg bar(kFolder);
    std::size_t next = 0;
    kiv::messages::SetIdleHook([&] {
      if (bar.m_hWnd == 0) return false;
      if (next < resumes.size()) {
        kiv::clock::SetLocalStart(resumes[next++]);
        if (atResume) atResume();
        win::SendMessage(bar.m_hWnd, win::WM_POWERBROADCAST, bezel::kResumeFromSuspend, 0);
        return true;
      }
      nextReset_ = bar.NextReset();
      bar.EndDialog(0);
      win::PostMessage(bar.m_hWnd, win::WM_NULL, 0, 0);
      return false;
    });
    bar.DoModal();
    kiv::messages::SetIdleHook({});
  }

  int SoftResets() {
    int count = 0;
    for (const kiv::termsys::JournalEntry& entry : kiv::termsys::Journal()) count += entry.function == "SysSoftReset";
    return count;
  }

  std::int64_t nextReset_ = 0;
};

TEST_F(BezelReset, TheNextResetFallsOnTheResetTimeOfTheLastResetsDayOrTheNext) {
  struct Case {
    const char16_t* oldTime;
    const char16_t* time;
    const char* expected;
  };
  const Case cases[] = {
      {u"20260105120000", u"030000", "2026-01-06 03:00:00"},
      {u"20260105120000", u"150000", "2026-01-05 15:00:00"},
      {u"20260105030000", u"030000", "2026-01-06 03:00:00"},  // at the reset time: the next day
      {u"20260105025959", u"030000", "2026-01-05 03:00:00"},
      {u"20261231230000", u"000000", "2027-01-01 00:00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bezel::NextResetTime(c.oldTime, c.time), Local(c.expected)) << c.expected;
  }
  EXPECT_EQ(Bezel_ParseTime(u"20260105120000"), Local("2026-01-05 12:00:00"));
  EXPECT_EQ(bezel::LocalTimeText(Local("2026-01-05 02:59:07")), u"20260105025907");
}

// A bar whose reset closes one listed window (of this process, as a screen would be) and shows
// a one-second notice.
constexpr std::u8string_view kResetIni =
    u8"[GUARD]\r\nENABLE=0\r\n"
    u8"[RESET]\r\nENABLE=1\r\nTIME=030000\r\nOLDTIME=20260105120000\r\nWAITTIME=1\r\n"
    u8"TITLE0=\r\nTITLE1=NELVO_KIVAPP\r\nTITLE2=NOT_THERE\r\n";

TEST_F(BezelReset, AResumeResetsOnceWhenTheTimeHasCome) {
  struct Case {
    const char* resume;
    int resets;
    std::u8string_view oldTime;
  };
  const Case cases[] = {
      {"2026-01-06T02:59:00", 0, u8"20260105120000"},
      {"2026-01-06T03:00:00", 1, u8"20260106030000"},
      {"2026-01-07T09:30:00", 1, u8"20260107093000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resume);
    kiv::termsys::Reset();
    MakeFile(kIniHost, Utf16File(kResetIni));
    kiv::windows::WindowOptions options;
    options.title = u"NELVO_KIVAPP";
    bool closeAsked = false;
    options.proc = [&](win::HWND hwnd, win::UINT message, win::WPARAM, win::LPARAM) -> win::LRESULT {
      if (message == win::WM_CLOSE) {
        closeAsked = true;
        win::DestroyWindow(hwnd);
      }
      return 0;
    };
    const win::HWND screen = kiv::windows::Create(options);
    StartAndResume("2026-01-05T12:00:00", {c.resume});
    EXPECT_EQ(SoftResets(), c.resets);
    EXPECT_EQ(closeAsked, c.resets == 1);
    EXPECT_NE(Content(kIniHost).find(Utf16File(u8"OLDTIME=").substr(2) +
                                     Utf16File(c.oldTime).substr(2)),
              std::string::npos);
    if (win::IsWindow(screen)) win::DestroyWindow(screen);
  }
}

TEST_F(BezelReset, AResetNeverLoopsWhenItsTimeCannotBeWritten) {
  struct Case {
    const char* name;
    std::u8string_view ini;
    bool readOnly;
    int resets;
  };
  const Case cases[] = {
      // Writable: the reset due since the last start happens, and only once.
      {"writable", u8"[GUARD]\r\nENABLE=0\r\n[RESET]\r\nTIME=030000\r\nOLDTIME=20260101120000\r\nWAITTIME=1\r\n", false, 1},
      {"read-only", u8"[GUARD]\r\nENABLE=0\r\n[RESET]\r\nTIME=030000\r\nOLDTIME=20260101120000\r\nWAITTIME=1\r\n", true, 0},
      {"key missing", u8"[GUARD]\r\nENABLE=0\r\n[RESET]\r\nTIME=030000\r\nWAITTIME=1\r\n", false, 0},
      {"key in other case", u8"[GUARD]\r\nENABLE=0\r\n[RESET]\r\nTIME=030000\r\noldtime=20260101120000\r\n", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kiv::termsys::Reset();
    const fs::path host = MakeFile(kIniHost, Utf16File(c.ini));
    if (c.readOnly) ::chmod(host.c_str(), 0444);
    // Started (as after a reset) on 6 January at 10:00, resumed twice that day.
    StartAndResume("2026-01-06T10:00:00", {"2026-01-06T10:01:00", "2026-01-06T18:00:00"});
    EXPECT_EQ(SoftResets(), c.resets);
    EXPECT_EQ(nextReset_, Local("2026-01-07 03:00:00"));
    ::chmod(host.c_str(), 0644);
  }
}

class BezelGuard : public BezelReset {
 protected:
  struct Outcome {
    int counter = -1;
    int flags = -1;
  };
  Outcome RunGuard(std::u8string_view guardIni) {
    MakeFile(kIniHost, Utf16File(guardIni));
    bezel::CBezelGuardDlg guard(kFolder, nullptr);
    guard.DoModal();
    return {guard.Counter(), guard.Flags()};
  }
};

TEST_F(BezelGuard, ItWaitsUntilReadyOrItsTimeRunsOut) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> device;
    std::u8string_view ini;
    int counter, flags;
  };
  const Case cases[] = {
      {"no driver counts as ready", {{"wlanDriver", "0"}}, u8"[GUARD]\r\nWLAN=1\r\n", 1, 0},
      {"address", {}, u8"[GUARD]\r\nWLAN=1\r\n", 1, 0},
      {"nothing to check", {{"wlanAddress", ""}}, u8"[GUARD]\r\nWLAN=0\r\n", 0, 0},
      {"no address until the time is up", {{"wlanAddress", ""}}, u8"[GUARD]\r\nWAITTIME=3\r\n", 3, 1},
      {"a wait below one second is ten", {{"wlanAddress", "0.0.0.0"}}, u8"[GUARD]\r\nWAITTIME=0\r\n", 10, 1},
      {"missing cards", {{"systemName.4", "\\SD"}, {"systemName.2", "\\CF"}},
       u8"[GUARD]\r\nWLAN=0\r\nSD=1\r\nCF=1\r\nWAITTIME=2\r\n", 2, 6},
      {"card folders there", {{"systemName.4", "\\KIV"}, {"systemName.2", "\\KIV\\BIN"}},
       u8"[GUARD]\r\nSD=1\r\nCF=1\r\n", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kiv::termsys::Reset();
    kiv::termsys::Configure([&](DeviceState& s) {
      for (const auto& [name, value] : c.device) ASSERT_TRUE(kiv::termsys::ApplySetting(s, name, value));
    });
    const Outcome out = RunGuard(c.ini);
    EXPECT_EQ(out.counter, c.counter);
    EXPECT_EQ(out.flags, c.flags);
  }
}

// The screen file's rows are padded to four bytes; Pillow reads it back pixel for pixel.
TEST_F(BezelGuard, TheScreenFileIsABmpThatPillowReads) {
  for (const int width : {240, 250}) {
    SCOPED_TRACE(width);
    kiv::canvas::Canvas canvas(width, 3);
    const win::HBRUSH red = win::CreateSolidBrush(win::RGB(200, 10, 20));
    canvas.FillRect({0, 0, width, 1}, red);
    win::DeleteObject(red);
    const std::vector<std::uint8_t> bytes = bezel::ScreenFileBytes(canvas);
    const std::size_t row = width == 240 ? 720 : 752;
    ASSERT_EQ(bytes.size(), 54 + 3 * row);
    const fs::path file = root_ / "screen.bmp";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    const std::string command = "/usr/bin/python3 -c \"from PIL import Image; i = Image.open('" + file.string() +
                                "'); print(i.size, i.mode, i.getpixel((0, 0)), i.getpixel((" +
                                std::to_string(width - 1) + ", 2)))\"";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    std::fgets(line, sizeof line, pipe);
    ::pclose(pipe);
    EXPECT_EQ(std::string(line), "(" + std::to_string(width) + ", 3) RGB (200, 10, 20) (0, 0, 0)\n");
  }
  // The guard writes the whole screen beside the pictures.
  MakeDir("device/KIV/BMP");
  EXPECT_EQ(Bezel_SaveDesktop(u"\\KIV\\BMP\\BezelDesktop.bmp"), 1);
  EXPECT_EQ(fs::file_size(root_ / "device/KIV/BMP/BezelDesktop.bmp"), 54u + 720u * 320u);
  EXPECT_EQ(Bezel_SaveDesktop(u"\\NoFolder\\BezelDesktop.bmp"), 0);
}

}  // namespace
