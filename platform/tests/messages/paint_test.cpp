// Painting windows: parents under children, siblings by z-order, each cut to its parent and to
// its shape, hidden windows not at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msg_test_support.h"
#include "platform/drawing/canvas.h"
#include "platform/paint/paint.h"
#include "platform/windows/windows.h"

namespace {

using namespace win;

class Paint : public kivtest::MachineTest {
 protected:
  // A window that fills its client area with colour.
  HWND Make(HWND parent, RECT bounds, COLORREF colour) {
    kiv::windows::WindowOptions options;
    options.className = u"KivTestFill";
    options.style = WS_VISIBLE | (parent != 0 ? WS_CHILD : WS_POPUP);
    options.parent = parent;
    options.bounds = bounds;
    options.proc = [colour](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m != WM_PAINT) return DefWindowProc(h, m, w, l);
      PAINTSTRUCT ps;
      auto* canvas = kiv::paint::CanvasOf(BeginPaint(h, &ps));
      canvas->SetBkColor(colour);
      canvas->ExtTextOut(0, 0, ETO_OPAQUE, &ps.rcPaint, u"");
      EndPaint(h, &ps);
      return 0;
    };
    return kiv::windows::Create(options);
  }

  std::vector<std::string> Render(HWND hwnd) {
    kiv::canvas::Canvas canvas(std::make_unique<kiv::canvas::RecordingSurface>(240, 320));
    kiv::paint::PaintWindow(hwnd, canvas);
    return static_cast<kiv::canvas::RecordingSurface&>(canvas.GetSurface()).Lines();
  }
};

TEST_F(Paint, ChildrenOverTheirParentBottomToTopEachCutToItsParent) {
  HWND screen = Make(0, {0, 20, 240, 300}, RGB(255, 255, 255));
  HWND panel = Make(screen, {10, 10, 110, 60}, RGB(255, 0, 0));
  HWND inner = Make(panel, {50, 20, 150, 40}, RGB(0, 255, 0));  // reaches past the panel
  HWND second = Make(screen, {50, 30, 150, 80}, RGB(0, 0, 255));
  RECT r;
  GetWindowRect(inner, &r);
  EXPECT_EQ(r.left, 60);
  EXPECT_EQ(r.top, 50) << "on the screen: the screen's, the panel's and its own offsets";
  EXPECT_EQ(Render(screen), (std::vector<std::string>{"fill 0,20,240,300 #FFFFFF", "fill 50,50,150,100 #0000FF",
                                                      "fill 10,30,110,80 #FF0000", "fill 60,50,110,70 #00FF00"}));
  SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ShowWindow(inner, SW_HIDE);
  EXPECT_EQ(Render(screen), (std::vector<std::string>{"fill 0,20,240,300 #FFFFFF", "fill 10,30,110,80 #FF0000",
                                                      "fill 50,50,150,100 #0000FF"}));
  kiv::canvas::Region round;
  round.CreateRoundRectRgn(0, 0, 240, 280, 16, 16);
  EXPECT_EQ(SetWindowRgn(screen, &round, FALSE), 1);
  EXPECT_EQ(Render(screen).front(), "fill 0,20,240,300 #FFFFFF region");
  DestroyWindow(screen);
}

}  // namespace
