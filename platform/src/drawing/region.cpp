#include "platform/drawing/region.h"

#include <algorithm>
#include <cmath>

namespace kiv::canvas {

win::BOOL Region::CreateRectRgn(int left, int top, int right, int bottom) {
  rects_.clear();
  UnionRect({left, top, right, bottom});
  return win::TRUE;
}

win::BOOL Region::CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
  rects_.clear();
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  const int width = right - left;
  const int height = bottom - top;
  const int ew = std::min(std::abs(ellipseWidth), width);
  const int eh = std::min(std::abs(ellipseHeight), height);
  if (ew < 2 || eh < 2) return CreateRectRgn(left, top, right, bottom);

  // Row i of the top corners (and row i from the bottom) keeps the pixels whose centres lie
  // inside the corner ellipse; rows past the ellipse's middle are whole.
  const double a = ew / 2.0;
  const double b = eh / 2.0;
  const int cornerRows = static_cast<int>(std::ceil(b));
  int bandStart = 0;
  int bandInset = -1;
  auto flush = [&](int endRow) {
    if (bandInset < 0) return;
    UnionRect({left + bandInset, top + bandStart, right - bandInset, top + endRow});
    UnionRect({left + bandInset, bottom - endRow, right - bandInset, bottom - bandStart});
  };
  for (int i = 0; i < cornerRows; ++i) {
    const double dy = b - (i + 0.5);
    int inset = 0;
    if (dy > 0) {
      const double dx = a * std::sqrt(std::max(0.0, 1.0 - (dy / b) * (dy / b)));
      inset = std::clamp(static_cast<int>(std::ceil(a - dx - 0.5)), 0, width / 2);
    }
    if (inset != bandInset) {
      flush(i);
      bandStart = i;
      bandInset = inset;
    }
  }
  flush(cornerRows);
  UnionRect({left, top + cornerRows, right, bottom - cornerRows});
  return win::TRUE;
}

void Region::UnionRect(const win::RECT& rect) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  rects_.push_back(rect);
}

win::BOOL Region::PtInRegion(int x, int y) const {
  return std::any_of(rects_.begin(), rects_.end(),
                     [&](const win::RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; })
             ? win::TRUE
             : win::FALSE;
}

win::BOOL Region::DeleteObject() {
  rects_.clear();
  return win::TRUE;
}

}  // namespace kiv::canvas
