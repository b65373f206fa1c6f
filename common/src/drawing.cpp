/*
 * Draws centred or aligned text, solid rectangles and vertical colour gradients on a Canvas, and
 * mixes two colours. The four public gradient functions differ only in direction and in whether a
 * rounded clipping region is set first; all end in GradientFill, which paints one-pixel rows
 * through FillSolidRect. Text drawing puts back the colour and mode it changes, whereas a fill
 * leaves its background colour set on the canvas.
 */
#include "common/drawing.h"

#include <algorithm>
#include <array>

#include "common/kiv_rgn.h"
#include "trace.h"

namespace kiv::cmn {
namespace {

// Only the first character counts, and only as a capital; null, empty and other texts are centred.
win::UINT HorizontalAlignment(const char16_t* align) {
  if (align != nullptr && align[0] == u'L') return win::DT_LEFT;
  if (align != nullptr && align[0] == u'R') return win::DT_RIGHT;
  return win::DT_CENTER;
}

// Tells at which edge the first colour lies: BottomUp starts with it in the lowest row, TopDown in
// the highest.
enum class Direction { BottomUp, TopDown };

// Per channel, in hundredths of a level per row, truncated toward zero as the screens were
// drawn: row k gets first + trunc(k × step / 100).
void GradientFill(Canvas& dc, const win::RECT& rect, win::COLORREF first, win::COLORREF second, Direction direction) {
  const int height = rect.bottom - rect.top;
  if (height <= 0) return;
  const std::array<int, 3> from = {win::GetRValue(first), win::GetGValue(first), win::GetBValue(first)};
  const std::array<int, 3> to = {win::GetRValue(second), win::GetGValue(second), win::GetBValue(second)};
  std::array<int, 3> step{};
  // There is one step fewer than rows, so a single row has none to compute and would divide by
  // zero; it is painted in the first colour.
  if (height > 1) {
    // Because of the truncation the last row can fall just short of the second colour: from 0 to
    // 100 over 4 rows the step is 3333 and the levels are 0, 33, 66 and 99.
    for (std::size_t c = 0; c < 3; ++c) step[c] = (to[c] - from[c]) * 100 / (height - 1);
  }
  const int width = rect.right - rect.left;
  for (int k = 0; k < height; ++k) {
    std::array<win::BYTE, 3> level{};
    for (std::size_t c = 0; c < 3; ++c)
      level[c] = static_cast<win::BYTE>(std::clamp<std::int64_t>(from[c] + std::int64_t{k} * step[c] / 100, 0, 255));
    // The bottom edge lies outside the rectangle, so the lowest row is bottom - 1.
    const int y = direction == Direction::BottomUp ? rect.bottom - 1 - k : rect.top + k;
    FillSolidRect(dc, rect.left, y, width, 1, win::RGB(level[0], level[1], level[2]));
  }
}

// function is used only by the trace macro, hence maybe_unused.
void TracedGradientFill([[maybe_unused]] const char16_t* function, Canvas& dc, const win::RECT& rect,
                        win::COLORREF first, win::COLORREF second, Direction direction) {
  KIV_TRACE_START(nullptr, function, u"l=%d, t=%d, r=%d, b=%d, 0x%08x, 0x%08x", rect.left, rect.top, rect.right,
                  rect.bottom, first, second);
  GradientFill(dc, rect, first, second, direction);
  KIV_TRACE_END(u"%s", u"(void)");
}

// The rounded region stays the canvas's clipping region afterwards.
void TracedRoundGradientFill([[maybe_unused]] const char16_t* function, Canvas& dc, const win::RECT& rect,
                             win::COLORREF first, win::COLORREF second, int corner, Direction direction) {
  KIV_TRACE_START(nullptr, function, u"l=%d, t=%d, r=%d, b=%d, 0x%08x, 0x%08x, %d", rect.left, rect.top, rect.right,
                  rect.bottom, first, second, corner);
  CKivRgn region;
  region.CreateRoundRectRgn(rect.left, rect.top, rect.right, rect.bottom, corner, corner);
  // Must come before the fill: the rows are painted at full width, and only the clipping rounds
  // off the corners.
  dc.SelectClipRgn(&region);
  GradientFill(dc, rect, first, second, direction);
  KIV_TRACE_END(u"%s", u"(void)");
}

}  // namespace

void Kiv_DrawText(Canvas& dc, std::u16string_view text, const win::RECT& rect, const char16_t* align,
                  win::COLORREF colour) {
  const win::COLORREF previousColour = dc.SetTextColor(colour);
  const int previousMode = dc.SetBkMode(win::TRANSPARENT);
  // DT_VCENTER works only together with DT_SINGLELINE.
  dc.DrawText(text, rect, win::DT_SINGLELINE | win::DT_VCENTER | HorizontalAlignment(align));
  dc.SetTextColor(previousColour);
  dc.SetBkMode(previousMode);
}

void FillSolidRect(Canvas& dc, const win::RECT& rect, win::COLORREF colour) {
  KIV_TRACE_START(nullptr, u"FillSolidRect", u"l=%d, t=%d, r=%d, b=%d, 0x%08x", rect.left, rect.top, rect.right,
                  rect.bottom, colour);
  dc.SetBkColor(colour);
  // ETO_OPAQUE fills the rectangle with the background colour just set; the text is empty, so
  // nothing else is drawn.
  dc.ExtTextOut(0, 0, win::ETO_OPAQUE, &rect, u"");
  KIV_TRACE_END(u"%s", u"(void)");
}

void FillSolidRect(Canvas& dc, int x, int y, int width, int height, win::COLORREF colour) {
  KIV_TRACE_START(nullptr, u"FillSolidRect", u"%d, %d, %d, %d, 0x%08x", x, y, width, height, colour);
  // Turns the size into the right and bottom edges, which lie just outside the filled area.
  FillSolidRect(dc, win::RECT{x, y, x + width, y + height}, colour);
  KIV_TRACE_END(u"%s", u"(void)");
}

void Kiv_GradientFillRect(Canvas& dc, const win::RECT& rect, win::COLORREF first, win::COLORREF second) {
  TracedGradientFill(u"Kiv_GradientFillRect", dc, rect, first, second, Direction::BottomUp);
}

void Kiv_GradientFillRectRev(Canvas& dc, const win::RECT& rect, win::COLORREF first, win::COLORREF second) {
  TracedGradientFill(u"Kiv_GradientFillRectRev", dc, rect, first, second, Direction::TopDown);
}

void Kiv_GradientFillRoundRect(Canvas& dc, const win::RECT& rect, win::COLORREF first, win::COLORREF second,
                               int corner) {
  TracedRoundGradientFill(u"Kiv_GradientFillRoundRect", dc, rect, first, second, corner, Direction::BottomUp);
}

void Kiv_GradientFillRoundRectRev(Canvas& dc, const win::RECT& rect, win::COLORREF first, win::COLORREF second,
                                  int corner) {
  TracedRoundGradientFill(u"Kiv_GradientFillRoundRectRev", dc, rect, first, second, corner, Direction::TopDown);
}

// alpha is the weight of a: 0 gives b and 255 gives a.
win::COLORREF Kiv_AlphaBliend(win::COLORREF a, win::COLORREF b, win::BYTE alpha) {
  if (alpha == 0) return b;
  // Needed because the division is by 256: with a = 255 and b = 0, alpha 255 would give only 254.
  if (alpha == 255) return a;
  // The difference is a signed int, so it works in both directions: with alpha 128, 200 over 100
  // gives 50 + 100 = 150, and 100 over 200 gives -50 + 200 = 150.
  auto blend = [alpha](int ca, int cb) { return static_cast<win::BYTE>((ca - cb) * alpha / 256 + cb); };
  return win::RGB(blend(win::GetRValue(a), win::GetRValue(b)), blend(win::GetGValue(a), win::GetGValue(b)),
                  blend(win::GetBValue(a), win::GetBValue(b)));
}

}  // namespace kiv::cmn
