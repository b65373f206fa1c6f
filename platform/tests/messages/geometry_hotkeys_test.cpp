// Window geometry and hot-key claims.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <thread>
#include <tuple>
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

// SetWindowPos changes what its flags leave free and tells the window only what changed (WM_MOVE
// before WM_SIZE); where a child lies on the screen reads the same from its own thread and from
// another, also inside a framed top-level window.
TEST_F(Geometry, SetWindowPosChangesWhatItsFlagsLeaveFree) {
  using Told = std::vector<std::pair<UINT, LPARAM>>;
  kiv::windows::WindowOptions topOptions;
  topOptions.style = WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
  topOptions.bounds = RECT{20, 30, 220, 230};
  HWND top = kiv::windows::Create(topOptions);
  Told told;
  kiv::windows::WindowOptions childOptions;
  childOptions.style = WS_CHILD | WS_VISIBLE;
  childOptions.parent = top;
  childOptions.proc = [&told](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_MOVE || m == WM_SIZE) told.emplace_back(m, l);
    return DefWindowProc(h, m, w, l);
  };
  HWND child = kiv::windows::Create(childOptions);
  HWND sibling = kiv::windows::Create(childOptions);
  ASSERT_NE(top, 0u);
  ASSERT_NE(child, 0u);
  const kiv::windows::FrameInsets frame = kiv::windows::FrameOf(top);
  const POINT clientOrigin{20 + frame.left, 30 + frame.top};

  struct Case {
    const char* name;
    UINT flags;
    RECT asked;   // x, y, width, height
    RECT placed;  // in the parent's client area
    Told told;
  };
  const std::vector<Case> cases{
      {"place and size", SWP_NOZORDER, {5, 6, 70, 20}, {5, 6, 75, 26}, {{WM_MOVE, (6 << 16) | 5}, {WM_SIZE, (20 << 16) | 70}}},
      {"NOMOVE keeps the place", SWP_NOMOVE, {5, 6, 70, 20}, {10, 10, 80, 30}, {{WM_SIZE, (20 << 16) | 70}}},
      {"NOSIZE keeps the size", SWP_NOSIZE, {5, 6, 70, 20}, {5, 6, 50, 26}, {{WM_MOVE, (6 << 16) | 5}}},
      {"the same rectangle again tells nothing", 0, {10, 10, 45, 20}, {10, 10, 55, 30}, {}},
      {"NOMOVE and NOSIZE only reorder", SWP_NOMOVE | SWP_NOSIZE, {5, 6, 70, 20}, {10, 10, 55, 30}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(MoveWindow(child, 10, 10, 45, 20, TRUE));
    ASSERT_TRUE(SetWindowPos(sibling, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    told.clear();
    ASSERT_TRUE(SetWindowPos(child, HWND_TOP, c.asked.left, c.asked.top, c.asked.right, c.asked.bottom, c.flags));
    EXPECT_EQ(told, c.told);
    EXPECT_EQ(GetWindow(top, GW_CHILD), (c.flags & SWP_NOZORDER) != 0 ? sibling : child);

    const RECT expected{c.placed.left + clientOrigin.x, c.placed.top + clientOrigin.y, c.placed.right + clientOrigin.x,
                        c.placed.bottom + clientOrigin.y};
    RECT here{};
    POINT hereCorner{};
    ASSERT_TRUE(GetWindowRect(child, &here));
    ASSERT_TRUE(ClientToScreen(child, &hereCorner));
    RECT there{};
    POINT thereCorner{};
    std::thread([&] {
      GetWindowRect(child, &there);
      ClientToScreen(child, &thereCorner);
    }).join();
    for (const RECT& r : {here, there}) {
      EXPECT_EQ(r.left, expected.left);
      EXPECT_EQ(r.top, expected.top);
      EXPECT_EQ(r.right, expected.right);
      EXPECT_EQ(r.bottom, expected.bottom);
    }
    for (const POINT& p : {hereCorner, thereCorner}) {
      EXPECT_EQ(p.x, expected.left);
      EXPECT_EQ(p.y, expected.top);
    }
  }
  EXPECT_FALSE(SetWindowPos(HWND(0x7FFF0), HWND_TOP, 0, 0, 1, 1, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  DestroyWindow(top);
}

// A batch of SetWindowPos calls (SetWindowPositions) leaves the windows as the calls one after
// another do: the same rectangles, the same z-order, each window told the same in the same order;
// also when the batch holds a top-level window or a window that is gone.
TEST_F(Geometry, ABatchOfPlacesEndsAsTheCallsOneByOne) {
  using Told = std::vector<std::tuple<int, UINT, LPARAM>>;
  constexpr int kChildren = 3;
  struct Family {
    HWND top = 0;
    std::array<HWND, kChildren> children{};
    Told told;
  };
  auto make = [](Family& f) {
    kiv::windows::WindowOptions topOptions;
    topOptions.style = WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    topOptions.bounds = RECT{20, 30, 220, 230};
    f.top = kiv::windows::Create(topOptions);
    for (int i = 0; i < kChildren; ++i) {
      kiv::windows::WindowOptions options;
      options.style = WS_CHILD | WS_VISIBLE;
      options.parent = f.top;
      options.bounds = RECT{10 * i, 10, 10 * i + 30, 40};
      options.proc = [&f, i](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_MOVE || m == WM_SIZE) f.told.emplace_back(i, m, l);
        return DefWindowProc(h, m, w, l);
      };
      f.children[static_cast<std::size_t>(i)] = kiv::windows::Create(options);
    }
  };
  struct Step {
    int child;  // kChildren: the top-level window itself; -1: a window that is gone
    HWND insertAfter;
    RECT asked;  // x, y, width, height
    UINT flags;
  };
  const std::vector<std::pair<const char*, std::vector<Step>>> batches{
      {"children to the top in turn", {{0, HWND_TOP, {1, 2, 30, 5}, 0}, {1, HWND_TOP, {3, 4, 30, 5}, 0}, {2, HWND_TOP, {5, 6, 7, 8}, 0}}},
      {"one to the bottom, one kept in place", {{2, HWND_BOTTOM, {0, 0, 9, 9}, SWP_NOMOVE}, {0, HWND_TOP, {40, 50, 0, 0}, SWP_NOSIZE | SWP_NOZORDER}}},
      {"the same place again", {{1, HWND_TOP, {10, 10, 30, 30}, SWP_NOZORDER}, {1, HWND_TOP, {10, 10, 30, 30}, SWP_NOZORDER}}},
      {"with the top-level window", {{1, HWND_TOP, {11, 12, 13, 14}, 0}, {kChildren, HWND_TOP, {60, 70, 100, 90}, SWP_NOZORDER}}},
      {"with a window that is gone", {{0, HWND_TOP, {21, 22, 23, 24}, 0}, {-1, HWND_TOP, {1, 1, 1, 1}, 0}}},
  };
  for (const auto& [name, steps] : batches) {
    SCOPED_TRACE(name);
    Family oneByOne, batched;
    make(oneByOne);
    make(batched);
    auto windowOf = [](const Family& f, int child) {
      return child < 0 ? HWND(0x7FFF0) : child == kChildren ? f.top : f.children[static_cast<std::size_t>(child)];
    };
    bool allPlaced = true;
    std::vector<kiv::windows::WindowPos> batch;
    for (const Step& s : steps) {
      allPlaced = SetWindowPos(windowOf(oneByOne, s.child), s.insertAfter, s.asked.left, s.asked.top, s.asked.right,
                               s.asked.bottom, s.flags) && allPlaced;
      batch.push_back({windowOf(batched, s.child), s.insertAfter, s.asked.left, s.asked.top, s.asked.right, s.asked.bottom, s.flags});
    }
    EXPECT_EQ(kiv::windows::SetWindowPositions(batch), allPlaced);
    EXPECT_EQ(batched.told, oneByOne.told);
    auto order = [](const Family& f) {
      std::vector<int> at;
      for (HWND h : kiv::windows::ChildrenOf(f.top))
        at.push_back(static_cast<int>(std::find(f.children.begin(), f.children.end(), h) - f.children.begin()));
      return at;
    };
    EXPECT_EQ(order(batched), order(oneByOne));
    for (int i = 0; i <= kChildren; ++i) {
      RECT a{}, b{};
      ASSERT_TRUE(GetWindowRect(windowOf(oneByOne, i), &a));
      ASSERT_TRUE(GetWindowRect(windowOf(batched, i), &b));
      EXPECT_EQ(std::vector<LONG>({a.left, a.top, a.right, a.bottom}), std::vector<LONG>({b.left, b.top, b.right, b.bottom})) << i;
    }
    DestroyWindow(oneByOne.top);
    DestroyWindow(batched.top);
  }
}

// A window's rectangle in another's client area is what GetWindowRect and that window's
// ScreenToClient give: for a child in its framed parent, a grandchild in its grandparent, a
// child in its sibling, a child in its own client area, and a top-level window in a child.
TEST_F(Geometry, ARectangleInAClientAreaIsTheScreenRectangleMapped) {
  kiv::windows::WindowOptions topOptions;
  topOptions.style = WS_CAPTION | WS_SYSMENU | WS_BORDER | WS_VISIBLE;
  topOptions.bounds = RECT{20, 30, 220, 230};
  const HWND top = kiv::windows::Create(topOptions);
  auto child = [](HWND parent, RECT bounds, DWORD style) {
    kiv::windows::WindowOptions options;
    options.style = WS_CHILD | WS_VISIBLE | style;
    options.parent = parent;
    options.bounds = bounds;
    return kiv::windows::Create(options);
  };
  const HWND panel = child(top, RECT{7, 9, 107, 89}, WS_BORDER);
  const HWND inPanel = child(panel, RECT{3, 4, 53, 24}, 0);
  const HWND sibling = child(top, RECT{40, 50, 90, 70}, 0);
  ASSERT_TRUE(top && panel && inPanel && sibling);
  const std::vector<std::tuple<const char*, HWND, HWND>> cases{
      {"child in its framed parent", panel, top},
      {"grandchild in its grandparent", inPanel, top},
      {"grandchild in its bordered parent", inPanel, panel},
      {"child in its sibling", sibling, panel},
      {"child in itself", sibling, sibling},
      {"top-level window in a grandchild", top, inPanel},
  };
  for (const auto& [name, hwnd, to] : cases) {
    SCOPED_TRACE(name);
    RECT expected{};
    ASSERT_TRUE(GetWindowRect(hwnd, &expected));
    POINT corners[2] = {{expected.left, expected.top}, {expected.right, expected.bottom}};
    ASSERT_TRUE(ScreenToClient(to, &corners[0]) && ScreenToClient(to, &corners[1]));
    RECT got{-1, -1, -1, -1};
    ASSERT_TRUE(kiv::windows::WindowRectIn(hwnd, to, &got));
    EXPECT_EQ(std::vector<LONG>({got.left, got.top, got.right, got.bottom}),
              std::vector<LONG>({corners[0].x, corners[0].y, corners[1].x, corners[1].y}));
  }
  RECT unused{};
  EXPECT_FALSE(kiv::windows::WindowRectIn(HWND(0x7FFF0), top, &unused));
  DestroyWindow(top);
}

TEST_F(Geometry, HotKeysBelongToOneClaimant) {
  HWND a = kiv::windows::Create({});
  HWND b = kiv::windows::Create({});
  ASSERT_TRUE(RegisterHotKey(a, 1, 0, 0x70));
  EXPECT_FALSE(RegisterHotKey(b, 1, 0, 0x70));
  EXPECT_EQ(GetLastError(), 1409u);
  EXPECT_TRUE(RegisterHotKey(b, 1, MOD_SHIFT, 0x70));  // other modifiers: another key
  EXPECT_TRUE(RegisterHotKey(a, 1, 0, 0x71));          // same id again replaces the first claim

  EXPECT_FALSE(kiv::windows::FindHotKey(0, 0x70).has_value());
  auto claim = kiv::windows::FindHotKey(MOD_KEYUP, 0x71);
  ASSERT_TRUE(claim.has_value());
  EXPECT_EQ(claim->hwnd, a);

  EXPECT_TRUE(UnregisterHotKey(a, 1));
  EXPECT_FALSE(UnregisterHotKey(a, 1));
  EXPECT_TRUE(UnregisterHotKey(b, 1));
  DestroyWindow(a);
  DestroyWindow(b);
}

}  // namespace
