// Window geometry and hot-key claims.
#include <gtest/gtest.h>

#include <vector>

#include "msg_test_support.h"
#include "platform/windows/hotkeys.h"
#include "platform/base/lasterror.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"

namespace {

using namespace win;

class Geometry : public kivtest::MachineTest {};

TEST_F(Geometry, MoveWindowReportsOnlyWhatChanged) {
  std::vector<std::pair<UINT, LPARAM>> seen;
  kiv::windows::WindowOptions options;
  options.bounds = RECT{10, 20, 110, 70};
  options.proc = [&seen](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_MOVE || m == WM_SIZE) seen.emplace_back(m, l);
    return DefWindowProc(h, m, w, l);
  };
  HWND hwnd = kiv::windows::Create(options);
  ASSERT_NE(hwnd, 0u);

  RECT r;
  ASSERT_TRUE(GetClientRect(hwnd, &r));
  EXPECT_EQ(r.right, 100);
  EXPECT_EQ(r.bottom, 50);

  ASSERT_TRUE(MoveWindow(hwnd, 10, 20, 240, 50, TRUE));  // width only
  ASSERT_TRUE(MoveWindow(hwnd, 5, 6, 240, 50, TRUE));    // position only
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (std::pair<UINT, LPARAM>{WM_SIZE, (50 << 16) | 240}));
  EXPECT_EQ(seen[1], (std::pair<UINT, LPARAM>{WM_MOVE, (6 << 16) | 5}));
  ASSERT_TRUE(GetWindowRect(hwnd, &r));
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.right, 245);

  DestroyWindow(hwnd);
  EXPECT_FALSE(GetClientRect(hwnd, &r));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Geometry, HotKeysBelongToOneClaimant) {
  HWND a = kiv::windows::Create({});
  HWND b = kiv::windows::Create({});
  ASSERT_TRUE(RegisterHotKey(a, 1, 0, 0x70));
  EXPECT_FALSE(RegisterHotKey(b, 1, 0, 0x70));
  EXPECT_EQ(GetLastError(), 1409u);
  EXPECT_TRUE(RegisterHotKey(b, 1, MOD_SHIFT, 0x70));  // other modifiers: another key
  EXPECT_TRUE(RegisterHotKey(a, 1, 0, 0x71));          // same id again replaces the first claim

  EXPECT_FALSE(kiv::hotkeys::Find(0, 0x70).has_value());
  auto claim = kiv::hotkeys::Find(MOD_KEYUP, 0x71);
  ASSERT_TRUE(claim.has_value());
  EXPECT_EQ(claim->hwnd, a);

  EXPECT_TRUE(UnregisterHotKey(a, 1));
  EXPECT_FALSE(UnregisterHotKey(a, 1));
  EXPECT_TRUE(UnregisterHotKey(b, 1));
  DestroyWindow(a);
  DestroyWindow(b);
}

}  // namespace
