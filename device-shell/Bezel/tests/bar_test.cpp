#include "bezel/bezel_dlg.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bezel/bezel_settings.h"
#include "bezel_test_support.h"
#include "platform/clock/clock.h"
#include "platform/drawing/canvas.h"
#include "platform/drawing/surface.h"
#include "platform/paint/paint.h"
#include "platform/windows/messages.h"
#include "platform/windows/registered_messages.h"
#include "platform/windows/tray.h"
#include "termsys/termsys.h"

namespace {

namespace fs = std::filesystem;
using bezel::CBezelDlg;
using bezel::testing::kFolder;
using bezel::testing::kIni;
using bezel::testing::kIniHost;
using bezel::testing::Utf16File;
using kiv::termsys::DeviceState;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

fs::path SourceDir() {
  const std::string dir = Env("KIV_SOURCE_DIR");
  return dir.empty() ? fs::path(KIV_SOURCE_DIR_DEFAULT) : fs::path(dir);
}

// A bar of the default layout without guard and reset, the example pictures beside it.
constexpr std::u8string_view kBarIni =
    u8"[GUARD]\r\nENABLE=0\r\n[RESET]\r\nENABLE=0\r\n[DAY]\r\nLANG=ENG\r\n";

class BezelBar : public bezel::testing::BarMachine {
 protected:
  void SetUp() override {
    BarMachine::SetUp();
    ASSERT_TRUE(kiv::clock::SetLocalStart("2026-01-05T10:42:30"));
    fs::copy(SourceDir() / "device-shell/Bezel/files/BMP", root_ / "device/KIV/BMP");
    MakeFile(kIniHost, Utf16File(kBarIni));
    kiv::termsys::Configure([](DeviceState& s) {
      s.wlanRssi = -45;        // level 4
      s.batteryPercent = 60;   // level 3
      s.inputMode = 3;         // key frame 4
    });
  }

  // Runs the bar; each step when the bar's thread is idle. A step that returns false is asked
  // again after time has passed (the next timer); after the last the bar ends.
  void Run(CBezelDlg& bar, std::vector<std::function<bool()>> steps) {
    std::size_t next = 0;
    kiv::messages::SetIdleHook([&] {
      if (bar.m_hWnd == 0) return false;
      if (next < steps.size()) {
        if (!steps[next]()) return false;
        ++next;
        return true;
      }
      bar.EndDialog(0);
      win::PostMessage(bar.m_hWnd, win::WM_NULL, 0, 0);
      return false;
    });
    bar.DoModal();
    kiv::messages::SetIdleHook({});
  }

  // Waits (in clock time) until ms have passed since the step first ran.
  static std::function<bool()> Wait(std::uint64_t ms) {
    auto until = std::make_shared<std::uint64_t>(0);
    return [until, ms] {
      if (*until == 0) *until = kiv::clock::NowMs() + ms;
      return kiv::clock::NowMs() >= *until;
    };
  }

  static std::vector<std::string> Recording(CBezelDlg& bar) {
    kiv::canvas::Canvas canvas(std::make_unique<kiv::canvas::RecordingSurface>(240, 320));
    kiv::paint::PaintWindow(bar.m_hWnd, canvas);
    return static_cast<kiv::canvas::RecordingSurface&>(canvas.GetSurface()).Lines();
  }
};

TEST_F(BezelBar, StatusAnswersComeFromTheLiveSources) {
  CBezelDlg bar(kFolder);
  const win::UINT ask = win::RegisterWindowMessage(u"KIVDEV_GET_DEVIE_STATUS");
  std::vector<std::vector<win::LRESULT>> answers;
  auto askAll = [&] {
    std::vector<win::LRESULT> now;
    for (win::WPARAM what : {0u, 1u, 2u, 3u}) now.push_back(win::SendMessage(bar.m_hWnd, ask, what, 0));
    answers.push_back(now);
    return true;
  };
  auto set = [](const char* name, const char* value) {
    return [=] {
      kiv::termsys::Configure([&](DeviceState& s) { kiv::termsys::ApplySetting(s, name, value); });
      return true;
    };
  };
  Run(bar, {askAll, set("wlanRssi", "-80"), set("externalPower", "1"), askAll, set("wlanAddress", ""), askAll,
            set("wlanDriver", "0"), askAll});
  const std::vector<std::vector<win::LRESULT>> expected{
      {1, 90, 3, 0}, {1, 20, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}};  // "NOTDRIVER" counts as connected
  EXPECT_EQ(answers, expected);
}

TEST_F(BezelBar, IconsAndTextsFollowTheDeviceAndTheClock) {
  CBezelDlg bar(kFolder);
  std::vector<std::array<int, 3>> frames;
  std::vector<std::u16string> texts;
  auto note = [&] {
    frames.push_back(bar.Frames());
    texts.push_back(bar.DateText() + u" " + bar.TimeText());
    return true;
  };
  Run(bar, {Wait(1), note,
            [] {
              kiv::termsys::Configure([](DeviceState& s) { s.batteryPercent = 10; });
              SysSetInputMode(5);  // the platform tells the bar at once
              return true;
            },
            Wait(1), note, Wait(2000), note,
            [] { return kiv::clock::SetLocalStart("2026-01-06T00:05:59"); }, Wait(1500), note});
  const std::vector<std::array<int, 3>> expectedFrames{{4, 3, 4}, {4, 3, 2}, {4, 1, 2}, {4, 1, 2}};
  EXPECT_EQ(frames, expectedFrames);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], u"2026/01/05(Mo) 10:42");
  EXPECT_EQ(texts[2], u"2026/01/05(Mo) 10:42");
  EXPECT_EQ(texts[3], u"2026/01/06(Tu) 00:06");
}

TEST_F(BezelBar, SetIconEnabledHidesAndShowsOneElement) {
  CBezelDlg bar(kFolder);
  const win::UINT set = win::RegisterWindowMessage(u"KIVDEV_SET_ICON_ENABLED");
  struct Case {
    win::WPARAM element;
    win::LPARAM visible;
    std::array<bool, 5> expected;  // WLAN, battery, date, key, time
  };
  const Case cases[] = {
      {0, 0, {false, true, true, true, true}}, {1, 0, {false, false, true, true, true}},
      {2, 0, {false, false, false, true, true}}, {3, 0, {false, false, false, false, true}},
      {4, 0, {false, false, false, false, true}}, {0, 1, {true, false, false, false, true}},
      {3, 2, {true, false, false, false, true}},
  };
  std::vector<std::array<bool, 5>> seen;
  std::vector<win::LRESULT> results;
  Run(bar, {[&] {
    for (const Case& c : cases) {
      results.push_back(win::SendMessage(bar.m_hWnd, set, c.element, c.visible));
      const bezel::BezelSettings& s = bar.Settings();
      seen.push_back({s.wlan.visible, s.battery.visible, s.date.visible, s.key.visible, s.time.visible});
    }
    return true;
  }});
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(seen[i], cases[i].expected) << i;
    EXPECT_EQ(results[i], 0) << i;
  }
}

// In tray mode the bar keeps an icon in the tray while it runs and no timers.
TEST_F(BezelBar, TrayModeKeepsAnIconAndNoTimers) {
  MakeFile(kIniHost, Utf16File(u8"[GUARD]\r\nENABLE=0\r\n[RESET]\r\nENABLE=0\r\n[BEZELBAR]\r\nENABLE=0\r\n"));
  win::HWND window = 0;
  std::array<int, 3> frames{};
  std::vector<kiv::tray::Icon> icons;
  {
    CBezelDlg bar(kFolder);
    Run(bar, {[&] {
                window = bar.m_hWnd;
                icons = kiv::tray::Icons();
                kiv::termsys::Configure([](DeviceState& s) { s.batteryPercent = 10; });
                return true;
              },
              [] {
                kiv::clock::Advance(5000);  // no timer of the bar would let time pass
                return true;
              },
              [&] {
                frames = bar.Frames();
                return true;
              }});
    EXPECT_TRUE(bar.DateText().empty());
  }
  EXPECT_EQ(frames[1], 3);  // not read again
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].owner, window);
  EXPECT_EQ(icons[0].id, 1u);
  EXPECT_EQ(icons[0].icon, 128u);
  EXPECT_TRUE(kiv::tray::Icons().empty());
}

// The bar as the recording canvas sees it: background, the two transparent icons (cut to their
// pixels), the opaque key icon, date and time.
TEST_F(BezelBar, PaintsItsRecordingAsTheGoldenDump) {
  CBezelDlg bar(kFolder);
  std::vector<std::string> lines;
  Run(bar, {Wait(1), [&] {
              lines = Recording(bar);
              return true;
            }});
  std::ostringstream dump;
  for (const std::string& line : lines) dump << line << "\n";
  const fs::path golden = SourceDir() / "device-shell/Bezel/tests/golden/bar_recording.txt";
  if (const std::string write = Env("KIV_WRITE_GOLDEN"); !write.empty()) {
    std::ofstream(fs::path(write) / "bar_recording.txt", std::ios::binary) << dump.str();
  }
  std::ifstream in(golden, std::ios::binary);
  const std::string expected((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(dump.str(), expected);
}

TEST_F(BezelBar, PaintsItsPixelsWithTransparentIcons) {
  CBezelDlg bar(kFolder);
  kiv::canvas::Canvas canvas(240, 20);
  Run(bar, {Wait(1), [&] {
              kiv::paint::PaintWindow(bar.m_hWnd, canvas);
              return true;
            }});
  const fs::path png = fs::path(Env("KIV_BINARY_DIR").empty() ? "." : Env("KIV_BINARY_DIR")) / "bezel_bar.png";
  EXPECT_TRUE(canvas.WritePng(png));
  // WLAN level 4: the fourth bar lit at (2 + 13, 2 + 12); white around it shows the background.
  EXPECT_EQ(canvas.GetPixel(2 + 13, 2 + 12), win::RGB(32, 96, 200));
  EXPECT_EQ(canvas.GetPixel(2 + 13, 2 + 1), win::RGB(232 - 9, 236 - 9, 244 - 6));
  // Battery level 3 (green fill) and the key icon of mode 3 (frame 4, opaque, its own colour).
  EXPECT_EQ(canvas.GetPixel(20 + 4, 2 + 7), win::RGB(40, 160, 60));
  EXPECT_EQ(canvas.GetPixel(222 + 14, 2 + 14), win::RGB(160, 60, 160));
}

TEST_F(BezelBar, SettingsPlaceTheBarAndChooseTheWeekNames) {
  struct Case {
    const char* name;
    std::u8string_view ini;
    win::WORD langId;
    int top;
    std::u16string_view type, weeks;
  };
  const Case cases[] = {
      {"defaults", u8"", 1033, 0, u"LINE", u"日,月,火,水,木,金,土"},
      {"bottom, task bar on top", u8"[TASKBAR]\r\nINIT_ONTOP=1\r\nINIT_AUTOHIDE=0\r\n[LINE]\r\nYPOS=bottom\r\n",
       1033, 274, u"LINE", u"日,月,火,水,木,金,土"},
      {"bottom, task bar hides", u8"[TASKBAR]\r\nINIT_ONTOP=1\r\n[LINE]\r\nYPOS=BOTTOM\r\nHEIGHT=30\r\n", 1033, 285,
       u"LINE", u"日,月,火,水,木,金,土"},
      {"bottom, task bar not on top", u8"[LINE]\r\nYPOS=BOTTOM\r\n", 1033, 300, u"LINE", u"日,月,火,水,木,金,土"},
      {"float", u8"[BEZELBAR]\r\nTYPE=float\r\n[FLOAT]\r\nYPOS=50\r\n[LINE]\r\nYPOS=BOTTOM\r\n", 1033, 50, u"FLOAT",
       u"日,月,火,水,木,金,土"},
      {"other type", u8"[BEZELBAR]\r\nTYPE=round\r\n[LINE]\r\nYPOS=middle\r\n", 1033, 0, u"LINE",
       u"日,月,火,水,木,金,土"},
      {"tray: no height", u8"[BEZELBAR]\r\nENABLE=0\r\n[LINE]\r\nYPOS=BOTTOM\r\n", 1033, 320, u"LINE",
       u"日,月,火,水,木,金,土"},
      {"auto, not Japanese", u8"[DAY]\r\nLANG=auto\r\n", 1033, 0, u"LINE", u"Su,Mo,Tu,We,Th,Fr,Sa"},
      {"auto, Japanese", u8"[DAY]\r\nLANG=AUTO\r\n", 0x0411, 0, u"LINE", u"日,月,火,水,木,金,土"},
      {"other language", u8"[DAY]\r\nLANG=FRA\r\n", 1033, 0, u"LINE", u"日,月,火,水,木,金,土"},
      {"own weeks", u8"[DAY]\r\nLANG=ENG\r\nWEEKS=S,M,T,W,T,F,S\r\n", 1033, 0, u"LINE", u"S,M,T,W,T,F,S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFile(kIniHost, Utf16File(c.ini));
    const bezel::BezelSettings s = bezel::ReadBezelSettings(kIni, c.langId);
    EXPECT_EQ(bezel::ComputeBarTop(s, 320), c.top);
    EXPECT_EQ(s.type, c.type);
    EXPECT_EQ(s.weeks, c.weeks);
  }
}

// Another process asks the running program, as the menu does before it sends data.
TEST_F(BezelBar, AnotherProcessGetsAnswersAsTheDeviceChanges) {
  kiv::clock::UseReal();
  const fs::path program = root_ / "device/KIV/BIN/Bezel";
  fs::copy_file(fs::path(Env("KIV_BINARY_DIR").empty() ? KIV_BINARY_DIR_DEFAULT : Env("KIV_BINARY_DIR")) / "bin/Bezel",
                program, fs::copy_options::overwrite_existing);
  const std::string binDir =
      (fs::path(Env("KIV_BINARY_DIR").empty() ? KIV_BINARY_DIR_DEFAULT : Env("KIV_BINARY_DIR")) / "bin").string();
  std::vector<std::string> env{"KIV_ROOT=" + root_.string(), "KIV_CLOCK=real", "LD_LIBRARY_PATH=" + binDir,
                               "TZ=JST-9"};
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()), 0);

  win::HWND bar = 0;
  for (int i = 0; i < 500 && bar == 0; ++i) {
    bar = win::FindWindow(bezel::kBarClass, bezel::kBarTitle);
    if (bar == 0) win::Sleep(10);
  }
  ASSERT_NE(bar, 0u);
  const win::UINT ask = win::RegisterWindowMessage(u"KIVDEV_GET_DEVIE_STATUS");
  auto battery = [&] {
    win::DWORD answer = 99;
    EXPECT_NE(win::SendMessageTimeout(bar, ask, 2, 0, 0, 2000, &answer), 0);
    return answer;
  };
  EXPECT_EQ(battery(), 3u);
  kiv::termsys::Configure([](DeviceState& s) { s.batteryPercent = std::nullopt; });
  EXPECT_EQ(battery(), 5u);
  kiv::termsys::Configure([](DeviceState& s) { s.externalPower = true; });
  EXPECT_EQ(battery(), 0u);

  // A second start ends at once; WM_CLOSE ends the first.
  pid_t second = 0;
  ASSERT_EQ(posix_spawn(&second, path.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  int status = -1;
  ASSERT_EQ(::waitpid(second, &status, 0), second);
  EXPECT_TRUE(WIFEXITED(status));
  win::PostMessage(bar, win::WM_CLOSE, 0, 0);
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
