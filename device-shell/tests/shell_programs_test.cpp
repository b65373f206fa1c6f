// The restart, wait-window and function-key programs: their rules in-process, and the programs
// started on a terminal machine as the terminal starts them (copies in \KIV\BIN), with the menu
// they restart.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <tuple>

#include "key_name.h"
#include "kivmenu/menu_shell.h"
#include "platform/base/handles.h"
#include "platform/clock/wait.h"
#include "platform/controls/dialog.h"
#include "platform/process/process.h"
#include "platform/process/toolhelp.h"
#include "platform/text/text.h"
#include "platform/windows/keys.h"
#include "platform/windows/messages.h"
#include "platform/windows/registered_messages.h"
#include "platform/windows/windows.h"
#include "proc_dlg.h"
#include "termsys/device.h"
#include "terminal_fixture.h"

namespace kiv::shell::testing {
namespace {

namespace fs = std::filesystem;

// What the test's windows were sent: the key message's wParam values and whether a close came.
struct Seen {
  std::vector<win::WPARAM> keys;
  bool closed = false;
};
Seen g_seen;

win::UINT FnMessage() { return win::RegisterWindowMessage(u"NELVO_KIV_FN"); }

win::LRESULT RecordingProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == FnMessage()) g_seen.keys.push_back(wParam);
  if (message == win::WM_CLOSE) {
    g_seen.closed = true;
    return 0;
  }
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

class ShellPrograms : public kiv::app::testing::TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    g_seen = {};
    // The programs lie beside this test program.
    bin_ = kiv::process::ExecutablePath().parent_path();
    // The programs find this machine and their libraries; their clock runs 20 times faster.
    ::setenv("KIV_ROOT", root_.c_str(), 1);
    ::setenv("LD_LIBRARY_PATH", bin_.c_str(), 1);
    ::setenv("KIV_CLOCK", "scaled:20", 1);
  }
  void TearDown() override {
    // A menu a failed test left running (started by KivReset, not by the test).
    if (const win::DWORD menu = MenuProcess(); menu != 0) ::kill(static_cast<pid_t>(menu), SIGKILL);
    for (win::HWND w : windows_) win::DestroyWindow(w);
    for (const pid_t pid : started_) ::kill(pid, SIGKILL);
    ::unsetenv("KIV_CLOCK");
    TerminalTest::TearDown();
  }

  // The build's program copied into \KIV\BIN under the name the terminal gives it.
  void Install(const char* program, const char* name) {
    fs::copy_file(bin_ / program, HostPath(std::string("BIN/") + name), fs::copy_options::overwrite_existing);
  }
  void WriteScript(const std::string& name, const std::string& script) {
    const fs::path file = MakeFile("device/KIV/BIN/" + name, "#!/bin/sh\n" + script);
    fs::permissions(file, fs::perms::owner_all);
  }
  win::HWND MakeWindow(const char16_t* className, const char16_t* title) {
    static const bool registered = [] {
      win::WNDCLASS wc;
      wc.lpfnWndProc = RecordingProc;
      wc.lpszClassName = u"ShellTestWindow";
      const bool plain = win::RegisterClass(&wc) != 0;
      wc.lpszClassName = kiv::menu::kBarClass;
      return plain && win::RegisterClass(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    windows_.push_back(win::CreateWindowEx(0, className, title, win::WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr));
    return windows_.back();
  }
  // Starts a program of \KIV\BIN with its arguments (the terminal passes them alone).
  win::HANDLE Run(const std::u16string& program, std::u16string arguments) {
    win::PROCESS_INFORMATION info{};
    if (!win::CreateProcess(program.c_str(), arguments.data(), nullptr, nullptr, win::FALSE, 0, nullptr, nullptr, nullptr,
                            &info))
      return 0;
    win::CloseHandle(info.hThread);
    started_.push_back(static_cast<pid_t>(info.dwProcessId));
    return info.hProcess;
  }
  static win::DWORD ExitCodeOf(win::HANDLE process) {
    win::WaitForSingleObject(process, 60000);
    win::DWORD code = 0;
    win::GetExitCodeProcess(process, &code);
    win::CloseHandle(process);
    return code;
  }
  // Handles this thread's messages until done() holds (host time, bounded).
  static bool PumpUntil(const std::function<bool()>& done, int seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      win::MSG msg;
      while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // True while a process of the machine runs the named executable.
  static bool Runs(const std::u16string& exe) {
    const win::HANDLE snapshot = win::CreateToolhelp32Snapshot(win::TH32CS_SNAPPROCESS, 0);
    bool found = false;
    win::PROCESSENTRY32W entry;
    for (win::BOOL more = win::Process32First(snapshot, &entry); more && !found;
         more = win::Process32Next(snapshot, &entry))
      found = exe == entry.szExeFile;
    win::CloseToolhelp32Snapshot(snapshot);
    return found;
  }
  static win::DWORD MenuProcess() {
    const win::HWND menu = win::FindWindow(nullptr, kiv::menu::kMenuTitle);
    win::DWORD pid = 0;
    if (menu != 0) win::GetWindowThreadProcessId(menu, &pid);
    return pid;
  }
  void WriteMenuFiles() {
    WriteUtf16("INI/_MenuFrm.ini", u"[DIALOG]\r\nRECT=0,0,240,300\r\n[STATIC]\r\n01=1000,0,0,240,24,00,00,00,C,\r\n"
                                   u"[MENU]\r\nPCCONNECT=0\r\n[DATASEND]\r\nEXE=\r\n");
    WriteUtf16("INI/_Menu.ini", u"[MAIN]\r\nTITLE=Main\r\n");
    MakeDir("device/KIV/WORK");
  }

  fs::path bin_;
  std::vector<win::HWND> windows_;
  std::vector<pid_t> started_;
};

TEST_F(ShellPrograms, TheKeyComesFromTheProgramsName) {
  struct Case {
    std::u16string path;
    std::uint32_t key;
  };
  const std::vector<Case> cases{
      {u"\\KIV\\BIN\\KivFn7.exe", 7}, {u"\\KIV\\BIN\\KivFn8.EXE", 8}, {u"/build/bin/KivFn9", 9},
      {u"KivFnX.exe", 0},             {u"KivFn7.exe.bak", 0},          {u".exe", 0},
      {u"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(kiv::fnkey::KeyOfProgramName(c.path), c.key) << kiv::text::Utf16ToUtf8(c.path);
}

TEST_F(ShellPrograms, KivFnPostsItsKeyToTheWindowInFront) {
  Install("KivFn7", "KivFn8");
  Install("KivFn7", "KivFnX");
  const win::HWND front = MakeWindow(u"ShellTestWindow", u"Front");
  win::SetForegroundWindow(front);
  EXPECT_EQ(ExitCodeOf(Run(u"\\KIV\\BIN\\KivFn8.exe", u"")), 0u);
  EXPECT_EQ(ExitCodeOf(Run(u"\\KIV\\BIN\\KivFnX.exe", u"")), 0u);
  EXPECT_TRUE(PumpUntil([] { return g_seen.keys.size() == 2; }));
  EXPECT_EQ(g_seen.keys, (std::vector<win::WPARAM>{8, 0}));
}

TEST_F(ShellPrograms, KivProcStartsAProgramAndEndsWhenItIsBack) {
  Install("KivProc", "KivProc.exe");
  WriteScript("marker.EXE", "echo \"$KIV_COMMAND_LINE\" > \"$(dirname \"$0\")/../WORK/marker\"\n");
  MakeDir("device/KIV/WORK");
  struct Case {
    const char* name;
    std::u16string arguments;
    win::DWORD exitCode;
    bool ran;
  };
  const std::vector<Case> cases{
      {"a program in capitals starts as a process", u"\\KIV\\BIN\\marker.EXE \"-a b\"", 0, true},
      {"a program that cannot start ends the wait window with the error", u"\\KIV\\BIN\\none.exe", 2, false},
  };
  for (const Case& c : cases) {
    fs::remove(HostPath("WORK/marker"));
    EXPECT_EQ(ExitCodeOf(Run(u"\\KIV\\BIN\\KivProc.exe", c.arguments)), c.exitCode) << c.name;
    EXPECT_EQ(fs::exists(HostPath("WORK/marker")), c.ran) << c.name;
  }
  EXPECT_EQ(Content("device/KIV/WORK/marker"), "") << "the program's own arguments are not argument 2";
}

// The wait window takes the portrait layout on a screen at least as high as wide, else the
// landscape one, whose controls lie elsewhere.
TEST_F(ShellPrograms, KivProcLaysItsControlsOutForTheScreensShape) {
  struct Shape {
    int width, height;
    win::UINT layout;
  };
  for (const Shape& s : {Shape{240, 320, kiv::proc::kPortraitTemplateId}, Shape{240, 240, kiv::proc::kPortraitTemplateId},
                         Shape{320, 240, kiv::proc::kLandscapeTemplateId}})
    EXPECT_EQ(kiv::proc::LayoutTemplateFor(s.width, s.height), s.layout) << s.width << "x" << s.height;

  kiv::proc::RegisterProcTemplates();
  kiv::proc::CKivProcDlg dialog(u"", u"");
  ASSERT_TRUE(dialog.Create(kiv::proc::kPortraitTemplateId));
  const auto placeOf = [&](win::UINT id) {
    win::RECT r{};
    win::GetWindowRect(dialog.GetDlgItem(id)->m_hWnd, &r);
    return std::make_tuple(r.left, r.top, r.right, r.bottom);
  };
  for (const win::UINT layout : {kiv::proc::kLandscapeTemplateId, kiv::proc::kPortraitTemplateId}) {
    SCOPED_TRACE(layout);
    dialog.RelayOut(layout);
    for (const auto& control : kiv::dialogs::FindTemplate(layout).controls)
      EXPECT_EQ(placeOf(control.id), std::make_tuple(control.rect.left, control.rect.top, control.rect.right, control.rect.bottom))
          << control.id;
  }
  EXPECT_NE(kiv::dialogs::FindTemplate(kiv::proc::kLandscapeTemplateId).controls[0].rect.top,
            kiv::dialogs::FindTemplate(kiv::proc::kPortraitTemplateId).controls[0].rect.top);
  dialog.DestroyWindow();
}

TEST_F(ShellPrograms, KivProcTakesFnSevenOnlyAfterItsHint) {
  kiv::clock::UseVirtual(true);
  kiv::proc::RegisterProcTemplates();
  // Runs until the test is done with it (at most 10 s), holding no output of the test's.
  WriteScript("wait.exe",
              "exec >/dev/null 2>&1\nwork=\"$(dirname \"$0\")/../WORK\"\n"
              "for i in $(seq 200); do [ -f \"$work/stop\" ] && break; sleep 0.05; done\n"
              ": > \"$work/stopped\"\n");
  MakeDir("device/KIV/WORK");
  kiv::proc::CKivProcDlg dialog(u"\\KIV\\BIN\\wait.exe", u"");
  int step = 0;
  bool openAfterEarlyKey = false;
  std::uint64_t waitUntil = 0;
  kiv::messages::SetIdleHook([&] {
    if (dialog.m_hWnd == 0 || kiv::clock::NowMs() < waitUntil) return false;
    switch (step++) {
      case 0: return true;  // the start runs first
      case 1: win::PostMessage(dialog.m_hWnd, FnMessage(), 7, 0); return true;
      case 2:
        openAfterEarlyKey = dialog.IsWindowVisible() != 0;
        waitUntil = kiv::clock::NowMs() + 3000;
        return false;
      case 3: win::PostMessage(dialog.m_hWnd, FnMessage(), 8, 0); return true;
      case 4: win::PostMessage(dialog.m_hWnd, FnMessage(), 7, 0); return true;
      default: return false;
    }
  });
  const std::intptr_t result = dialog.DoModal();
  kiv::messages::SetIdleHook({});
  MakeFile("device/KIV/WORK/stop", "");
  kiv::clock::UseReal();
  for (int i = 0; i < 500 && !std::filesystem::exists(root_ / "device/KIV/WORK/stopped"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(openAfterEarlyKey);
  EXPECT_EQ(result, 1) << "the start flag";
  EXPECT_EQ(dialog.StartStatus(), 0u);
}

TEST_F(ShellPrograms, AKilledMenuNeverBlocksTheNext) {
  Install("KivMenu", "KivMenu.exe");
  WriteMenuFiles();
  MakeWindow(kiv::menu::kBarClass, kiv::menu::kBarTitle);

  // kill -9 leaves the single-instance lock free.
  win::HANDLE first = Run(u"\\KIV\\BIN\\KivMenu.exe", u"");
  ASSERT_TRUE(PumpUntil([] { return MenuProcess() != 0; }));
  const win::DWORD killed = MenuProcess();
  ::kill(static_cast<pid_t>(killed), SIGKILL);
  win::WaitForSingleObject(first, 10000);
  win::CloseHandle(first);
  ASSERT_TRUE(PumpUntil([] { return MenuProcess() == 0; }));
  const win::HANDLE second = Run(u"\\KIV\\BIN\\KivMenu.exe", u"");
  ASSERT_TRUE(PumpUntil([&] { return MenuProcess() != 0 && MenuProcess() != killed; }));
  win::PostMessage(win::FindWindow(nullptr, kiv::menu::kMenuTitle), win::WM_CLOSE, 0, 0);
  EXPECT_EQ(ExitCodeOf(second), 0u);
  EXPECT_FALSE(g_seen.closed) << "a menu that did not start the bar and was not handed it leaves it running";
}

// The settings page's restart item as the generator writes it: "iobox" with the extra question
// and /restart. The menu runs the item's program, shows its notice and starts KivReset, which
// closes the menu, waits for its process and starts the next menu with the same switch.
TEST_F(ShellPrograms, ARestartItemHandsOverThroughKivReset) {
  // KivMenu.exe notes, as it starts, whether the menu named in WORK/old still runs (a process
  // that ended and waits to be reaped counts as gone), then becomes the menu: the note is made
  // before the new menu asks for its single-instance mutex.
  Install("KivMenu", "KivMenu.bin");
  WriteScript("KivMenu.exe",
              "work=\"$(dirname \"$0\")/../WORK\"\nold=\"$(cat \"$work/old\" 2>/dev/null)\"\nnote=first\n"
              "if [ -n \"$old\" ]; then\n  note=gone\n"
              "  state=\"$(sed -n 's/^State:[[:space:]]*\\(.\\).*/\\1/p' /proc/$old/status 2>/dev/null)\"\n"
              "  [ -n \"$state\" ] && [ \"$state\" != Z ] && note=running\nfi\n"
              "echo \"$$ $note\" >> \"$work/starts\"\nexec \"$(dirname \"$0\")/KivMenu.bin\" \"$@\"\n");
  // The old menu is slow to end: KivReset.exe holds the join lock of the menu's mutex for 1.5 s
  // before it becomes KivReset, so the old menu, its window gone, lingers in its mutex's release.
  Install("KivReset", "KivReset.bin");
  WriteScript("KivReset.exe",
              "bin=\"$(dirname \"$0\")\"\nexec 9>>\"$bin/../../../run/objects/mutex/NELVO_KIVMENU.guard\"\nflock -x 9\n"
              "sleep 1.5 </dev/null >/dev/null 2>&1 &\nexec 9>&-\nexec \"$bin/KivReset.bin\" \"$@\"\n");
  WriteScript("KivFlink.exe", "exit 0\n");
  WriteMenuFiles();
  WriteUtf16("INI/_Menu.ini",
             u"[MAIN]\r\nTITLE=Menu\r\n1=Orders,01,02,02,app,Orders.ini\r\n2=Settings,00,00,00,menu,ENVMAKE\r\n"
             u"[ENVMAKE]\r\nTITLE=Settings\r\n"
             u"1=Send and restart,01,02,02,iobox /msgno=10005 /restart,KivFlink.exe,\r\n"
             u"F1=,00,00,07,back,\r\n");
  WriteUtf16("INI/_Msg.ini", u"[MESSAGE]\r\n0=Done\r\n10005=Restart now?\r\n10007=Running\r\n10009=Restarting\r\n"
                             u"10011=Run %s?\r\n");
  const std::u16string box = u"[DIALOG]\r\nRECT=10,80,220,140\r\n[LABEL]\r\n01=1025,10,10,200,80,0,0,0,C,\r\n"
                             u"[IMGBTN]\r\n01=1,20,100,80,24,0,0,0,C,Yes\r\n02=2,120,100,80,24,0,0,0,C,No\r\n"
                             u"[FOCUS]\r\n01=1\r\n02=2\r\nSTART=1\r\n";
  for (const char* layout : {"INI/_QstBox.ini", "INI/_InfoBox.ini", "INI/_ErrBox.ini"}) WriteUtf16(layout, box);
  WriteUtf16("INI/_SendMsg.ini", u"[DIALOG]\r\nRECT=10,110,220,80\r\n[STATIC]\r\n01=1020,0,0,200,14,00,00,00,L,\r\n"
                                 u"[LABEL]\r\n01=1025,8,20,204,50,00,00,00,C,Sending...\r\n");
  WriteUtf16("SYSINI/_System.ini", u"[INFO]\r\nGROUP=001\r\nTERM=002\r\n[COMM]\r\nDEVICE=0\r\nIOBOXSEND=0\r\n");
  kiv::termsys::Configure([](kiv::termsys::DeviceState& s) { s.inIoBox = true; });
  MakeWindow(kiv::menu::kBarClass, kiv::menu::kBarTitle);

  // The menu was handed the bar (as a menu that started it would own it).
  const win::HANDLE first = Run(u"\\KIV\\BIN\\KivMenu.exe", u"/execbezel=1");
  ASSERT_TRUE(PumpUntil([] { return MenuProcess() != 0; }));
  const win::DWORD old = MenuProcess();
  MakeFile("device/KIV/WORK/old", std::to_string(old));

  // "2" opens the settings page, "1" runs its first item; every box is answered yes (F4).
  const win::HWND menu = win::FindWindow(nullptr, kiv::menu::kMenuTitle);
  win::PostMessage(menu, win::WM_KEYDOWN, '2', 0);
  win::PostMessage(menu, win::WM_KEYDOWN, '1', 0);
  std::vector<win::HWND> answered;
  ASSERT_TRUE(PumpUntil([&] {
    if (const win::HWND box = win::FindWindow(nullptr, u"NELVO_KIVMSGBOX");
        box != 0 && std::find(answered.begin(), answered.end(), box) == answered.end()) {
      answered.push_back(box);
      win::PostMessage(box, win::WM_KEYDOWN, win::VK_F4, 0);
    }
    return MenuProcess() != 0 && MenuProcess() != old;
  }));
  EXPECT_EQ(answered.size(), 3u) << "the item's question, the restart question and the notice";
  EXPECT_EQ(ExitCodeOf(first), 0u);
  const std::string starts = Content("device/KIV/WORK/starts");
  EXPECT_EQ(starts, std::to_string(old) + " first\n" + std::to_string(MenuProcess()) + " gone\n")
      << "the old menu's process had ended before the new menu started";
  EXPECT_FALSE(g_seen.closed) << "the status bar is kept through the restart";

  // The new menu was handed the bar (/execbezel=1) and closes it when it ends.
  win::PostMessage(win::FindWindow(nullptr, kiv::menu::kMenuTitle), win::WM_CLOSE, 0, 0);
  EXPECT_TRUE(PumpUntil([] { return g_seen.closed && MenuProcess() == 0; }));
  // KivReset keeps its wait screen a moment after the new menu started.
  EXPECT_TRUE(PumpUntil([] { return !Runs(u"KivReset.bin"); }));
}

}  // namespace
}  // namespace kiv::shell::testing
