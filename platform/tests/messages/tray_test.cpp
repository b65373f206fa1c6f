// The tray and its popup menus, and layered-window attributes: what a program does there is
// recorded (in the process and in KIV_TRAY_LOG), and a popup is answered by the picker.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "msg_test_support.h"
#include "platform/windows/layered.h"
#include "platform/windows/tray.h"

namespace {

class Tray : public kivtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ::setenv("KIV_TRAY_LOG", (root_ / "tray.log").c_str(), 1);
    kiv::windows::WindowOptions options;
    options.title = u"owner";
    owner_ = kiv::windows::Create(options);
  }
  // The picker and the variables belong to the whole process, so without this they would carry
  // over into the next test.
  void TearDown() override {
    kiv::tray::SetMenuPicker({});
    ::unsetenv("KIV_TRAY_LOG");
    ::unsetenv("KIV_MENU_PICKS");
    MachineTest::TearDown();
  }
  // Reads the whole log anew at each call; a file that does not exist yet gives an empty list.
  std::vector<std::string> Log() {
    std::vector<std::string> lines;
    std::ifstream in(root_ / "tray.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  win::HMENU Menu() {
    const win::HMENU menu = win::CreatePopupMenu();
    // This entry is added only to be deleted by position, which leaves Open, a separator and End
    // in the menu.
    win::AppendMenu(menu, win::MF_STRING, 99, u"placeholder");
    EXPECT_TRUE(win::DeleteMenu(menu, 0, win::MF_BYPOSITION));
    win::AppendMenu(menu, win::MF_STRING, 3000, u"Open");
    win::AppendMenu(menu, win::MF_SEPARATOR, 0, nullptr);
    win::AppendMenu(menu, win::MF_STRING, 3002, u"End");
    return menu;
  }
  win::HWND owner_ = 0;
};

TEST_F(Tray, IconsAreAddedChangedAndRemovedOnceEach) {
  win::NOTIFYICONDATA data;
  data.hWnd = owner_;
  data.uFlags = win::NIF_MESSAGE | win::NIF_ICON | win::NIF_TIP;
  data.uCallbackMessage = 0x464;
  data.hIcon = win::LoadIcon(0, 128);
  std::u16string(u"Datrove").copy(data.szTip, 7);
  EXPECT_TRUE(win::Shell_NotifyIcon(win::NIM_ADD, &data));
  EXPECT_FALSE(win::Shell_NotifyIcon(win::NIM_ADD, &data));
  // Only the icon is flagged as changed, so the callback and the tip given at the start must
  // survive the change.
  data.uFlags = win::NIF_ICON;
  data.hIcon = 129;
  EXPECT_TRUE(win::Shell_NotifyIcon(win::NIM_MODIFY, &data));
  ASSERT_EQ(kiv::tray::Icons().size(), 1u);
  EXPECT_EQ(kiv::tray::Icons()[0].icon, 129u);
  EXPECT_EQ(kiv::tray::Icons()[0].callback, 0x464u);
  EXPECT_TRUE(kiv::tray::Icons()[0].tip == u"Datrove");
  EXPECT_TRUE(win::Shell_NotifyIcon(win::NIM_DELETE, &data));
  // The icon is gone, so there is nothing left to modify.
  EXPECT_FALSE(win::Shell_NotifyIcon(win::NIM_MODIFY, &data));
  EXPECT_TRUE(kiv::tray::Icons().empty());
  // Five calls were made but three lines are expected: the second add and the late modify were
  // refused and leave no trace in the log.
  EXPECT_EQ(Log(), (std::vector<std::string>{"tray add id=0 icon=128 tip=\"Datrove\"",
                                             "tray modify id=0 icon=129 tip=\"Datrove\"", "tray delete id=0"}));
}

TEST_F(Tray, APopupPostsTheChosenItemOnlyWhenTheMenuHoldsIt) {
  struct Case {
    const char* picks;
    win::UINT posted;
  };
  // Each popup of the process takes the next pick; a separator or a stranger chooses nothing.
  ::setenv("KIV_MENU_PICKS", "3002,0,4711,3000", 1);
  // The picks are used up in order, one per popup. 3002 and 3000 are items of the menu and get
  // posted; 0 is the separator's id and 4711 is not in the menu, so nothing is posted for them.
  for (const Case c : {Case{"3002", 3002}, Case{"0", 0}, Case{"4711", 0}, Case{"3000", 3000}}) {
    const win::HMENU menu = Menu();
    // The call succeeds even when nothing is chosen; the choice arrives separately as a posted
    // WM_COMMAND.
    EXPECT_TRUE(win::TrackPopupMenu(menu, win::TPM_RIGHTBUTTON, 5, 6, 0, owner_, nullptr));
    win::MSG msg{};
    // The filter takes only WM_COMMAND for the owner. Removing it keeps one round's choice from
    // being read as the next one's.
    const bool posted = win::PeekMessage(&msg, owner_, win::WM_COMMAND, win::WM_COMMAND, win::PM_REMOVE);
    EXPECT_EQ(posted ? msg.wParam : 0u, c.posted) << c.picks;
    EXPECT_TRUE(win::DestroyMenu(menu));
  }
  EXPECT_EQ(Log().front(), "menu at=5,6 items=[3000 \"Open\"][-][3002 \"End\"] picked=3002");
  // The four popups have used up the listed picks, and now a function chooses: the last item, End.
  // With TPM_RETURNCMD its id comes back as the result and not just TRUE.
  kiv::tray::SetMenuPicker([](const std::vector<kiv::tray::MenuItem>& items) { return items.back().id; });
  const win::HMENU menu = Menu();
  EXPECT_EQ(win::TrackPopupMenu(menu, win::TPM_RETURNCMD, 0, 0, 0, owner_, nullptr), 3002);
  win::DestroyMenu(menu);
}

TEST_F(Tray, AWindowKeepsOneSystemMenuUntilItIsReverted) {
  kiv::windows::WindowOptions options;
  options.style = win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU;
  const win::HWND hwnd = kiv::windows::Create(options);
  const win::HMENU menu = win::GetSystemMenu(hwnd, win::FALSE);
  ASSERT_NE(menu, 0u);
  // The system menu starts out empty here, so the count below covers just what the test appends.
  EXPECT_EQ(win::GetMenuItemCount(menu), 0);
  EXPECT_TRUE(win::AppendMenu(menu, win::MF_SEPARATOR, 0, nullptr));
  EXPECT_TRUE(win::AppendMenu(menu, win::MF_STRING, 16, u"About..."));
  EXPECT_EQ(win::GetSystemMenu(hwnd, win::FALSE), menu) << "the same menu, with what was added";
  const auto items = kiv::tray::MenuItems(menu);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(items[0].separator);
  EXPECT_EQ(items[1].id, 16u);
  EXPECT_EQ(items[1].text, u"About...");
  // TRUE throws the changed menu away and returns no handle; asking again with FALSE gives an
  // empty one.
  EXPECT_EQ(win::GetSystemMenu(hwnd, win::TRUE), 0u);
  EXPECT_EQ(win::GetMenuItemCount(win::GetSystemMenu(hwnd, win::FALSE)), 0) << "reverted";
  // A handle that names no window has no system menu.
  EXPECT_EQ(win::GetSystemMenu(0x7FFFF, win::FALSE), 0u);
  win::DestroyWindow(hwnd);
}

TEST_F(Tray, LayeredAttributesStayWithTheirWindow) {
  win::BYTE alpha = 0;
  win::DWORD flags = 0;
  // Reading fails until attributes have been set once, even though the window exists.
  EXPECT_FALSE(win::GetLayeredWindowAttributes(owner_, nullptr, &alpha, &flags));
  EXPECT_TRUE(win::SetLayeredWindowAttributes(owner_, 0, 200, win::LWA_ALPHA));
  EXPECT_TRUE(win::GetLayeredWindowAttributes(owner_, nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 200);
  EXPECT_EQ(flags, win::LWA_ALPHA);
  win::DestroyWindow(owner_);
  // The attributes go with the window, and the dead handle cannot be given new ones.
  EXPECT_FALSE(win::GetLayeredWindowAttributes(owner_, nullptr, &alpha, &flags));
  EXPECT_FALSE(win::SetLayeredWindowAttributes(owner_, 0, 10, win::LWA_ALPHA));
}

}  // namespace
