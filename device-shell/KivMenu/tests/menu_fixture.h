// The menu on a terminal machine: its form, pages, messages and box layouts in \KIV\INI, the
// terminal settings in \KIV\SYSINI, and a driver that runs the dialog modally and acts on it
// whenever it waits (keys, scans, calls, waits on the virtual clock), noting and answering every
// box that opens.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kivapp/kiv_scan.h"
#include "kivapp/screens/kiv_msg_box.h"
#include "kivmenu/menu_dlg.h"
#include "kivmenu/menu_shell.h"
#include "platform/clock/clock.h"
#include "platform/controls/message_box.h"
#include "platform/windows/windows.h"
#include "screens/screen_test_support.h"
#include "termsys/device.h"

namespace kiv::menu::testing {

// The form: title 1000, nine item buttons, four key buttons, the send button.
inline std::u16string FormIni(std::u16string_view menuKeys, std::u16string_view sendKeys) {
  std::u16string text =
      u"[DIALOG]\r\nRECT=0,0,240,300\r\n"
      u"[STATIC]\r\n01=1000,0,0,240,24,00,00,00,C,Title\r\n"
      u"[IMGBTN]\r\n";
  int n = 1;
  auto line = [&](int id, int x, int y, int w, int h) {
    const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
    ++n;
    const std::string l = number + "=" + std::to_string(id) + "," + std::to_string(x) +
                          "," + std::to_string(y) + "," + std::to_string(w) + "," + std::to_string(h) + ",0,0,0,C,\r\n";
    text += kiv::text::Utf8ToUtf16(l);
  };
  for (int i = 0; i < 9; ++i) line(2001 + i, 8, 30 + i * 20, 224, 18);
  for (int i = 0; i < 4; ++i) line(1011 + i, i * 60, 276, 60, 24);
  line(1057, 0, 250, 240, 24);
  text += u"[FOCUS]\r\n01=2001\r\n02=2002\r\n03=2003\r\n04=2004\r\n05=2005\r\nSTART=2001\r\n";
  text += u"[MENU]\r\n";
  text += menuKeys;
  text += u"[DATASEND]\r\n";
  text += sendKeys;
  return text;
}

inline constexpr char16_t kPages[] =
    u"[MAIN]\r\nTITLE=Main\r\nROW=5\r\nSENDMENU=0\r\n"
    u"1=Orders,00,00,00,app,Orders.ini\r\n2=Sub,00,00,00,menu,SUB\r\n3=,00,00,00,blank,\r\n"
    u"4=Run,00,00,00,exec,tool,first second\r\n5=Ask,00,00,00,msgexec,tool,\r\n"
    u"12=Twelve,00,00,00,menu,SUB\r\n"
    u"F1=,00,00,01,back,\r\nF4=,00,00,01,main,\r\n"
    u"[SUB]\r\nTITLE=Sub\r\nROW=7\r\nSENDMENU=1\r\n"
    u"1=Deeper,00,00,00,menu,DEEP\r\n2=Main,00,00,00,main,\r\n3=Back,00,00,00,back,\r\n"
    u"F1=,00,00,01,back,\r\nF2=,00,00,00,back,\r\nF3=,00,00,01,disabled,\r\n"
    u"[DEEP]\r\nTITLE=Deep\r\nROW=0\r\n1=Again,00,00,00,menu,DEEP\r\n2=Back,00,00,00,back,\r\nF4=,00,00,01,main,\r\n"
    u"[ENVSET]\r\nTITLE=Setup\r\n5=Five,00,00,00,menu,SUB\r\n";

inline constexpr char16_t kMessages[] =
    u"[MESSAGE]\r\n0=Done\r\n3=Three\r\n10001=Cannot start\r\n10002=Delete?\r\n10004=Refused\r\n10006=Put it in\r\n"
    u"10007=Running\r\n10008=Not in the box\r\n10009=Restarting\r\n10010=Send failed\r\n10011=Run %s?\r\n"
    u"10012=End?\r\n10013=Send?\r\n10014=Waiting for the network\r\n10015=No network\r\n10016=Weak signal\r\n"
    u"10017=Battery low\r\n10018=Use the box\r\n10019=Send\r\n10099=Extra question\r\n";

inline constexpr char16_t kBoxLayout[] =
    u"[DIALOG]\r\nRECT=10,80,220,140\r\n[LABEL]\r\n01=1025,10,10,200,80,0,0,0,C,\r\n"
    u"[IMGBTN]\r\n01=1,20,100,80,24,0,0,0,C,Yes\r\n02=2,120,100,80,24,0,0,0,C,No\r\n"
    u"[FOCUS]\r\n01=1\r\n02=2\r\nSTART=1\r\n";

inline constexpr char16_t kSendLayout[] =
    u"[DIALOG]\r\nRECT=10,110,220,80\r\n[STATIC]\r\n01=1020,0,0,200,14,00,00,00,L,Heading\r\n"
    u"[LABEL]\r\n01=1025,8,20,204,50,00,00,00,C,Sending...\r\n";

// The menu with one more message: WM_APP runs a test's step inside the menu's own message
// handling (a step that opens boxes must not run inside the driver's idle hook).
class TestMenu final : public CKivMenuDlg {
 public:
  TestMenu() : CKivMenuDlg(nullptr) {}
  std::function<void(CKivMenuDlg&)> step;
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override {
    if (message == win::WM_APP && step) {
      auto run = std::move(step);
      step = {};
      run(*this);
      return 0;
    }
    return CKivMenuDlg::WindowProc(message, wParam, lParam);
  }
};

// The status bar (and the platform's welcome screen) as test windows of this process: the bar
// answers the status requests from status and notes a close.
struct TestBar {
  std::array<win::LRESULT, 3> status{};  // address, signal, battery
  bool closed = false;
};
inline TestBar& Bar() {
  static TestBar bar;
  return bar;
}
inline win::LRESULT TestBarProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == DeviceStatusMessage()) return wParam < Bar().status.size() ? Bar().status[wParam] : 0;
  if (message == win::WM_CLOSE) {
    Bar().closed = true;
    return 0;
  }
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}
inline win::HWND MakeTestWindow(const char16_t* className, const char16_t* title) {
  static const bool registered = [] {
    win::WNDCLASS wc;
    wc.lpfnWndProc = TestBarProc;
    wc.lpszClassName = kBarClass;
    const bool bar = win::RegisterClass(&wc) != 0;
    wc.lpszClassName = kWelcomeClass;
    return bar && win::RegisterClass(&wc) != 0;
  }();
  if (!registered) return 0;
  return win::CreateWindowEx(0, className, title, win::WS_POPUP, 0, 0, 240, 20, 0, 0, 0, nullptr);
}

// One thing done to the menu while it waits.
struct Act {
  enum Kind { Key, Scan, Call, Wait, Handle } kind;
  win::UINT key = 0;
  std::u16string text;
  std::function<void(CKivMenuDlg&)> call;
  std::uint64_t ms = 0;
};
inline Act K(win::UINT key) { return {Act::Key, key, {}, {}, 0}; }
inline Act S(std::u16string text) { return {Act::Scan, 0, std::move(text), {}, 0}; }
inline Act C(std::function<void(CKivMenuDlg&)> call) { return {Act::Call, 0, {}, std::move(call), 0}; }
inline Act W(std::uint64_t ms) { return {Act::Wait, 0, {}, {}, ms}; }
// Runs inside the menu's message handling, as a command would.
inline Act H(std::function<void(CKivMenuDlg&)> call) { return {Act::Handle, 0, {}, std::move(call), 0}; }

struct Outcome {
  std::vector<std::u16string> boxes;  // texts of the boxes, in order
  int focus = 0;
  std::u16string title;
  std::vector<std::u16string> history;
  bool ended = false;  // the menu ended before the acts were done
};

class MenuTest : public kiv::app::testing::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    kiv::clock::UseVirtual(true);
    kiv::controls::UseMessageBoxWindows(true);
    WriteForm(u"", u"EXE=send\r\nARG=\r\n");
    WriteIni("_Menu.ini", kPages);
    WriteIni("_Msg.ini", kMessages);
    for (const char* box : {"_ErrBox.ini", "_WarBox.ini", "_QstBox.ini", "_InfoBox.ini"}) WriteIni(box, kBoxLayout);
    WriteIni("_SendMsg.ini", kSendLayout);
    WriteSystem(0, 1);
    MakeDir("device/KIV/HTOUT");
    MakeDir("device/KIV/WORK");
  }
  void TearDown() override {
    kiv::controls::UseMessageBoxWindows(false);
    kiv::clock::UseReal();
    ScreenTest::TearDown();
  }

  void WriteForm(std::u16string_view menuKeys, std::u16string_view sendKeys) {
    WriteIni("_MenuFrm.ini", FormIni(menuKeys, sendKeys));
  }
  // [INFO] group 001, terminal 002; [COMM] the link kind and the cradle send.
  void WriteSystem(int linkKind, int cradleSend) {
    WriteUtf16("SYSINI/_System.ini",
               u"[INFO]\r\nGROUP=001\r\nTERM=002\r\n[COMM]\r\nDEVICE=" + kiv::text::Utf8ToUtf16(std::to_string(linkKind)) +
                   u"\r\nIOBOXSEND=" + kiv::text::Utf8ToUtf16(std::to_string(cradleSend)) + u"\r\n");
  }
  // A program of \KIV\BIN: a shell script.
  void WriteProgram(const std::string& name, const std::string& script) {
    const std::filesystem::path file = MakeFile("device/KIV/BIN/" + name, "#!/bin/sh\n" + script);
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  }
  static void InIoBox(bool in) {
    kiv::termsys::Configure([in](kiv::termsys::DeviceState& s) { s.inIoBox = in; });
  }

  // Runs the menu: each act when it waits, boxes noted and answered with the next of answers
  // (F1, No or cancel, when none is left); the menu is ended when the acts are done.
  Outcome Run(const std::vector<Act>& acts, std::vector<win::UINT> answers = {}) {
    Outcome out;
    TestMenu menu;
    std::size_t next = 0;
    std::size_t answered = 0;
    std::uint64_t waitUntil = 0;
    bool done = false;
    kiv::messages::SetIdleHook([&] {
      if (menu.m_hWnd == 0 || done) return false;
      const win::HWND active = kiv::keys::ActiveWindow();
      if (active != 0 && active != menu.m_hWnd) {
        const win::HWND label = win::GetDlgItem(active, static_cast<int>(kiv::app::kMsgBoxTextId));
        out.boxes.push_back(label != 0 ? kiv::ui::CWnd::FromHandle(label)->GetWindowText() : u"?");
        kiv::keys::PressKey(answered < answers.size() ? answers[answered++] : win::VK_F1);
        return true;
      }
      if (kiv::clock::NowMs() < waitUntil) return false;
      if (next < acts.size()) {
        const Act& act = acts[next++];
        switch (act.kind) {
          case Act::Key: kiv::keys::PressKey(act.key); break;
          case Act::Scan:
            kiv::app::PresentScan(kiv::text::Utf16ToUtf8(act.text), kiv::app::scan_source::kLaser);
            win::PostMessage(menu.m_hWnd, kiv::app::WM_LZR_SCANNING, 1, kiv::app::scan_source::kLaser);
            break;
          case Act::Call: act.call(menu); break;
          case Act::Handle:
            menu.step = act.call;
            win::PostMessage(menu.m_hWnd, win::WM_APP, 0, 0);
            break;
          case Act::Wait: waitUntil = kiv::clock::NowMs() + act.ms; return false;
        }
        return true;
      }
      done = true;
      out.focus = FocusId();
      out.title = menu.GetDlgItem(1000)->GetWindowText();
      out.history = menu.History();
      menu.EndDialog(0);
      win::PostMessage(menu.m_hWnd, win::WM_NULL, 0, 0);
      return false;
    });
    menu.DoModal();
    kiv::messages::SetIdleHook({});
    out.ended = !done;
    return out;
  }

  static win::RECT RectOf(CKivMenuDlg& menu, win::UINT id) {
    win::RECT r{};
    win::GetWindowRect(menu.GetDlgItem(static_cast<int>(id))->m_hWnd, &r);
    return r;
  }
  static bool Visible(CKivMenuDlg& menu, win::UINT id) { return menu.GetDlgItem(static_cast<int>(id))->IsWindowVisible(); }
};

}  // namespace kiv::menu::testing
