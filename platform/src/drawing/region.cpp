/*
 * Keeps a region as a flat list of half-open rectangles that may overlap, so a point or an area is
 * inside when some rectangle holds it. The builders clear the list and add their pieces through
 * UnionRect, which drops empty ones; the queries rely on that and need no check of their own.
 * Intersections return new regions, while Offset moves the stored rectangles in place.
 */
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
  // An ellipse under two pixels either way rounds nothing; this also keeps a and b above zero for
  // the division below.
  if (ew < 2 || eh < 2) return CreateRectRgn(left, top, right, bottom);

  // Row i of the top corners (and row i from the bottom) keeps the pixels whose centres lie
  // inside the corner ellipse; rows past the ellipse's middle are whole.
  const double a = ew / 2.0;
  const double b = eh / 2.0;
  const int cornerRows = static_cast<int>(std::ceil(b));
  int bandStart = 0;
  // No row has an inset of -1, so row 0 opens a band and the first flush adds nothing.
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
      // For a 10 by 10 box with a 6 by 6 ellipse, a and b are 3: row 0 has dy 2.5 and dx about
      // 1.66, giving inset 1, and rows 1 and 2 give 0.
      inset = std::clamp(static_cast<int>(std::ceil(a - dx - 0.5)), 0, width / 2);
    }
    if (inset != bandInset) {
      flush(i);
      bandStart = i;
      bandInset = inset;
    }
  }
  flush(cornerRows);
  // When the corners fill the height, this middle piece is empty and UnionRect drops it.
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

win::RECT Region::Bounds() const {
  // An empty region has an all-zero box; front() needs at least one rectangle.
  if (rects_.empty()) return {};
  win::RECT b = rects_.front();
  for (const win::RECT& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

void Region::Offset(int dx, int dy) {
  for (win::RECT& r : rects_) r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

Region Region::Intersected(const win::RECT& rect) const {
  Region out;
  for (const win::RECT& r : rects_)
    out.UnionRect({std::max(r.left, rect.left), std::max(r.top, rect.top), std::min(r.right, rect.right),
                   std::min(r.bottom, rect.bottom)});
  return out;
}

Region Region::Intersected(const Region& other) const {
  Region out;
  for (const win::RECT& r : other.rects_)
    for (const win::RECT& piece : Intersected(r).rects_) out.rects_.push_back(piece);
  return out;
}

bool Region::Covers(const win::RECT& rect) const {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return true;
  // Rows of the rectangle, each walked left to right across the pieces that hold it.
  for (int y = rect.top; y < rect.bottom;) {
    int x = rect.left;
    int rowEnd = rect.bottom;
    // The list has no order, so it is scanned again until x reaches the right edge or a whole scan
    // moves it no further.
    for (bool advanced = true; advanced && x < rect.right;) {
      advanced = false;
      for (const win::RECT& r : rects_) {
        if (r.top <= y && y < r.bottom && r.left <= x && x < r.right) {
          x = r.right;
          rowEnd = std::min(rowEnd, r.bottom);
          advanced = true;
        }
      }
    }
    if (x < rect.right) return false;
    // The pieces used for this row all reach down to rowEnd, so the rows between need no walk of
    // their own.
    y = rowEnd;
  }
  return true;
}

win::BOOL Region::DeleteObject() {
  rects_.clear();
  return win::TRUE;
}

}  // namespace kiv::canvas
