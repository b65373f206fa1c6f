// The menu program's start-up and shutdown, run in-process: the platform waits, the single
// instance, the status bar's ownership, the restart hand-over, the automatic PC connection, and
// the restore of the working folders after a cold start.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "common/kiv_window.h"
#include "kivmenu/menu_shell.h"
#include "menu_fixture.h"
#include "platform/machine/machine.h"
#include "platform/registry/registry.h"

namespace kiv::menu::testing {
namespace {

class MenuStart : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    Bar().closed = false;
    WriteProgram("Bezel.exe", "touch \"$(dirname \"$0\")/../WORK/bezel\"\n");
    // The line is written beside and renamed into place: the test reads the file once it appears.
    WriteProgram("KivReset.exe",
                 "work=\"$(dirname \"$0\")/../WORK\"\necho \"$KIV_COMMAND_LINE\" > \"$work/reset.part\" && "
                 "mv \"$work/reset.part\" \"$work/reset\"\n");
    win::HKEY key = 0;
    win::RegCreateKeyEx(win::HKEY_CURRENT_USER, u"ControlPanel\\Comm", 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key,
                        nullptr);
    win::RegCloseKey(key);
    SetAutoConnectOn();
  }
  void TearDown() override {
    for (win::HWND w : windows_) win::DestroyWindow(w);
    MenuTest::TearDown();
  }
  win::HWND MakeWindow(const char16_t* className, const char16_t* title) {
    windows_.push_back(MakeTestWindow(className, title));
    EXPECT_NE(windows_.back(), 0u);
    return windows_.back();
  }
  // Waits (host time, bounded) for a file a started program writes.
  bool Appears(const std::string& relative) {
    for (int i = 0; i < 500 && !std::filesystem::exists(HostPath(relative)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return std::filesystem::exists(HostPath(relative));
  }

  struct Started {
    bool dialogRan = false;
    std::uint64_t msToDialog = 0;
    bool ownsBar = false;
  };
  // Runs the program; at the dialog's first idle moment `atDialog` acts, then the dialog ends.
  Started Start(std::u16string_view commandLine, const std::function<void(CKivMenuDlg&)>& atDialog = {}) {
    Started started;
    CKivMenuApp app;
    const std::uint64_t start = kiv::clock::NowMs();
    int step = 0;
    kiv::messages::SetIdleHook([&] {
      CKivMenuDlg* menu = app.Dialog();
      if (menu == nullptr || menu->m_hWnd == 0) return false;
      const win::HWND active = kiv::keys::ActiveWindow();
      if (active != 0 && active != menu->m_hWnd) {
        kiv::keys::PressKey(win::VK_F4);
        return true;
      }
      if (step == 0) {
        started.dialogRan = true;
        started.msToDialog = kiv::clock::NowMs() - start;
        started.ownsBar = app.OwnsBar();
        step = 1;
        if (atDialog) {
          atDialog(*menu);
          return true;
        }
      }
      if (step == 1) {
        step = 2;
        menu->EndDialog(0);
        win::PostMessage(menu->m_hWnd, win::WM_NULL, 0, 0);
      }
      return false;
    });
    app.InitInstance(commandLine);
    kiv::messages::SetIdleHook({});
    // What the program posted on its way out (the bar's close) reaches the test's windows.
    win::MSG msg;
    while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
    return started;
  }
  static win::DWORD AutoConnect() {
    win::DWORD value = 9;
    ReadAutoConnect(&value);
    return value;
  }
  std::vector<win::HWND> windows_;
};

TEST_F(MenuStart, TheStatusBarAndTheAutomaticConnection) {
  struct Case {
    const char* name;
    std::u16string commandLine;
    bool barRunning;
    bool restart;
    bool pcConnect;
    bool ownsBar;
    bool barClosed;
    win::DWORD autoConnect;
  };
  const std::vector<Case> cases{
      {"no bar: the menu starts it and owns it", u"", false, false, false, true, false, 0},
      {"a bar started by hand is left running", u"", true, false, true, false, false, 1},
      {"/execbezel=1: the bar is the menu's and closes with it", u"/execbezel=1", true, false, false, true, true, 0},
      {"a restart keeps the bar and the connection off", u"/execbezel=1", true, true, true, true, false, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    WriteForm(c.pcConnect ? u"PCCONNECT=1\r\n" : u"PCCONNECT=0\r\n", u"EXE=send\r\n");
    if (c.barRunning) MakeWindow(kBarClass, kBarTitle);
    const Started s = Start(c.commandLine, [&](CKivMenuDlg& menu) {
      if (c.restart) win::PostMessage(menu.m_hWnd, RestartMessage(), 0, 0);
    });
    EXPECT_TRUE(s.dialogRan) << c.name;
    EXPECT_EQ(s.ownsBar, c.ownsBar) << c.name;
    EXPECT_EQ(Bar().closed, c.barClosed) << c.name;
    EXPECT_EQ(AutoConnect(), c.autoConnect) << c.name;
    if (!c.barRunning) {
      EXPECT_TRUE(Appears("WORK/bezel")) << c.name;
    }
    if (c.restart) {
      ASSERT_TRUE(Appears("WORK/reset")) << c.name;
      EXPECT_EQ(Content("device/KIV/WORK/reset"), "/execbezel=1\n") << c.name;
    }
    TearDown();
  }
  SetUp();
}

// The status bar's registered messages are the machine's once the menu has started, the wireless
// LAN's too, which no program sends.
TEST_F(MenuStart, RegistersTheStatusBarsMessages) {
  WriteForm(u"", u"EXE=send\r\n");
  EXPECT_TRUE(Start(u"").dialogRan);
  std::ifstream in(kiv::machine::RunDir() / "messages", std::ios::binary);
  const std::string names{std::istreambuf_iterator<char>(in), {}};
  for (const std::string name :
       {"KIV_MENU_RESTART", "KIVDEV_GET_DEVIE_STATUS", "KIVDEV_SET_ICON_ENABLED", "KIVDEV_WLAN_ENABLED"}) {
    std::string utf16le;
    for (const char c : name) utf16le += std::string{c, '\0'};
    EXPECT_NE(names.find(utf16le), std::string::npos) << name;
  }
}

TEST_F(MenuStart, TheFixedWaitsBeforeTheDialog) {
  struct Case {
    const char* name;
    const char* notReady;
    bool barRunning;
    std::uint64_t ms;
  };
  const std::vector<Case> cases{
      {"every API set ready, the bar running", "", true, 1000 + 10},
      {"every API set ready, no bar: ten tries of 500 ms", "", false, 1000 + 10 * 500},
      {"set 81 never ready: 25 asks of 200 ms, no final second", "81", true, 25 * 200 + 10},
  };
  for (const Case& c : cases) {
    SetUp();
    MakeFile("machine.ini", std::string("[machine]\nkind=terminal\ncodepage=932\n[api]\nnotready=") + c.notReady + "\n");
    if (c.barRunning) MakeWindow(kBarClass, kBarTitle);
    EXPECT_EQ(Start(u"").msToDialog, c.ms) << c.name;
    TearDown();
  }
  SetUp();
}

TEST_F(MenuStart, WaitApiReadyLogsEachSet) {
  MakeFile("machine.ini", "[machine]\nkind=terminal\n[api]\nnotready=82\n");
  std::string log;
  EXPECT_EQ(WaitApiReady(&log), -1);
  EXPECT_EQ(log,
            "APIReady(85)=0x00000000 : 0 msec\nAPIReady(80)=0x00000000 : 0 msec\n"
            "APIReady(81)=0x00000000 : 0 msec\nAPIReady(82)=0xffffffff : 5000 msec\n");
}

TEST_F(MenuStart, ItEndsSilentlyWhenItCannotRunAlone) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  win::HANDLE held = 0;
  const std::vector<Case> cases{
      {"another menu holds the mutex", [&] { held = kiv::cmn::GetAppMutex(kMenuMutexName); }},
      {"the warning window stays (its title in the default language)", [&] { MakeWindow(kWelcomeClass, u"警告"); }},
  };
  for (const Case& c : cases) {
    SetUp();
    c.arrange();
    EXPECT_FALSE(Start(u"").dialogRan) << c.name;
    if (held != 0) kiv::cmn::EndAppMutex(held);
    held = 0;
    TearDown();
  }
  SetUp();
}

TEST_F(MenuStart, RestoreAfterAColdStart) {
  std::filesystem::remove_all(HostPath("WORK"));
  MakeFile("device/FlashDisk/KIVML/INI/_Menu.ini", "backup");
  MakeFile("device/FlashDisk/KIVML/HTOUT/001_002_a.txt", "data");
  EXPECT_TRUE(RestoreFromFlash());
  EXPECT_EQ(Content("device/KIV/INI/_Menu.ini"), "backup");
  EXPECT_EQ(Content("device/KIV/HTOUT/001_002_a.txt"), "data");
  for (const char* folder : {"WORK", "MT", "SYSINI", "PRT"}) EXPECT_TRUE(std::filesystem::is_directory(HostPath(folder)));

  // With WORK there, nothing is restored, even when a folder is missing.
  std::filesystem::remove_all(HostPath("INI"));
  EXPECT_TRUE(RestoreFromFlash());
  EXPECT_FALSE(std::filesystem::exists(HostPath("INI")));

  // A copy that fails leaves WORK missing, so the next start tries again.
  std::filesystem::remove_all(HostPath("WORK"));
  std::filesystem::remove(HostPath("HTOUT/001_002_a.txt"));
  MakeDir("device/KIV/HTOUT/001_002_a.txt");  // a folder where the file goes
  EXPECT_FALSE(RestoreFromFlash());
  EXPECT_FALSE(std::filesystem::exists(HostPath("WORK")));
}

TEST_F(MenuStart, MenuKeysAndTheirReset) {
  SetMenuKeys();
  const kiv::termsys::DeviceState keys = kiv::termsys::State();
  EXPECT_EQ(keys.normalUserKeys, (std::map<std::uint32_t, std::uint32_t>{{20, 0x70}, {21, 0x71}, {22, 0x72}, {23, 0x73}}));
  for (std::uint32_t mode : {2u, 3u, 4u})
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(keys.userKeys.at({mode, 20 + i}), 0x70 + i);
  EXPECT_TRUE(keys.userDefineKeyState);
  EXPECT_EQ(keys.fnKeyOperation, 0x1C7Fu);
  EXPECT_EQ(keys.inputMode, 1u);
  ResetMenuKeys();
  const kiv::termsys::DeviceState reset = kiv::termsys::State();
  EXPECT_FALSE(reset.userDefineKeyState);
  EXPECT_EQ(reset.fnKeyOperation, 0u);
  EXPECT_EQ(reset.enableKeyMode, 0x1Fu);
  EXPECT_EQ(reset.inputMode, 0u);
}

}  // namespace
}  // namespace kiv::menu::testing
