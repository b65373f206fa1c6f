// Keyboard events: key state, hot keys pressed and released, keys typed into a window, the
// journal of what programs sent.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "msg_test_support.h"
#include "platform/windows/hotkeys.h"
#include "platform/windows/keyboard.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"

namespace {

using namespace win;
using Seen = std::tuple<UINT, WPARAM, LPARAM>;

class Keyboard : public kivtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    kiv::keyboard::Reset();
  }
  void TearDown() override {
    kiv::keyboard::Reset();
    MachineTest::TearDown();
  }

  HWND MakeWindow(DWORD style) {
    kiv::windows::WindowOptions options;
    options.className = u"KivKeys";
    options.style = style;
    return kiv::windows::Create(options);
  }

  static std::vector<Seen> Drain(HWND hwnd) {
    std::vector<Seen> seen;
    MSG msg;
    while (PeekMessage(&msg, hwnd, 0, 0, PM_REMOVE)) seen.emplace_back(msg.message, msg.wParam, msg.lParam);
    return seen;
  }
};

TEST_F(Keyboard, HotKeyClaimedWithKeyUpReportsPressAndReleaseAndTheStateFollows) {
  const HWND hwnd = MakeWindow(0);
  ASSERT_TRUE(RegisterHotKey(hwnd, 0xC001, MOD_KEYUP, 0x87));
  ASSERT_TRUE(RegisterHotKey(hwnd, 0xC002, 0, 0x84));  // press only

  kiv::keyboard::DeviceKey(0x87, true);
  EXPECT_EQ(GetAsyncKeyState(0x87) & 0x8000, 0x8000);
  kiv::keyboard::DeviceKey(0x87, false);
  EXPECT_EQ(GetAsyncKeyState(0x87), 0);
  kiv::keyboard::DeviceKey(0x84, true);
  kiv::keyboard::DeviceKey(0x84, false);

  EXPECT_EQ(Drain(hwnd), (std::vector<Seen>{{WM_HOTKEY, 0xC001, 0x87 << 16},
                                            {WM_HOTKEY, 0xC001, 0x87 << 16 | MOD_KEYUP},
                                            {WM_HOTKEY, 0xC002, 0x84 << 16}}));
  EXPECT_TRUE(kiv::keyboard::Journal().empty()) << "the device's own keys are no program's events";
}

TEST_F(Keyboard, EventsTypeIntoTheProcesssVisibleWindowAndAreJournaled) {
  const HWND hidden = MakeWindow(0);
  const HWND shown = MakeWindow(WS_VISIBLE);
  const HWND newerHidden = MakeWindow(0);
  keybd_event(0x41, 0, KEYEVENTF_SILENT, 0);  // a
  keybd_event(0x41, 0, KEYEVENTF_KEYUP, 0);
  keybd_event(0x10, 0, KEYEVENTF_SILENT, 0);  // Shift held
  keybd_event(0x41, 0, 0, 0);                 // A
  keybd_event(0x31, 0, 0, 0);                 // ! in either layout
  keybd_event(0x10, 0, KEYEVENTF_KEYUP, 0);

  const std::vector<Seen> seen = Drain(shown);
  const std::vector<Seen> expected{{WM_KEYDOWN, 0x41, 1}, {WM_CHAR, u'a', 1},
                                   {WM_KEYUP, 0x41, static_cast<LPARAM>(0xC0000001u)},
                                   {WM_KEYDOWN, 0x10, 1},   {WM_KEYDOWN, 0x41, 1}, {WM_CHAR, u'A', 1},
                                   {WM_KEYDOWN, 0x31, 1},   {WM_CHAR, u'!', 1},
                                   {WM_KEYUP, 0x10, static_cast<LPARAM>(0xC0000001u)}};
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(Drain(hidden).empty());
  EXPECT_TRUE(Drain(newerHidden).empty());
  EXPECT_EQ(kiv::keyboard::Journal(),
            (std::vector<kiv::keyboard::Event>{{0x41, 0, KEYEVENTF_SILENT}, {0x41, 0, KEYEVENTF_KEYUP},
                                               {0x10, 0, KEYEVENTF_SILENT}, {0x41, 0, 0}, {0x31, 0, 0},
                                               {0x10, 0, KEYEVENTF_KEYUP}}));
}

TEST_F(Keyboard, LayoutsPlaceSymbolsWhereTheTerminalsKeyboardsHaveThem) {
  using kiv::keyboard::Layout;
  struct Row {
    char symbol;
    Layout layout;
    BYTE key;
    bool shift;
  };
  for (const Row& r : {Row{'"', Layout::Us, 0xDE, true}, Row{'"', Layout::Japanese, 0x32, true},
                       Row{'@', Layout::Us, 0x32, true}, Row{'@', Layout::Japanese, 0xC0, false},
                       Row{'=', Layout::Us, 0xBB, false}, Row{'~', Layout::Japanese, 0x30, true},
                       Row{'-', Layout::Us, 0xBD, false}}) {
    const auto stroke = kiv::keyboard::StrokeOf(r.symbol, r.layout);
    ASSERT_TRUE(stroke.has_value()) << r.symbol;
    EXPECT_EQ(stroke->virtualKey, r.key) << r.symbol;
    EXPECT_EQ(stroke->shift, r.shift) << r.symbol;
  }
  EXPECT_FALSE(kiv::keyboard::StrokeOf('a', Layout::Us).has_value());
}

}  // namespace
