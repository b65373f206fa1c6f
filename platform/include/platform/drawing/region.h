// Regions for clipping: a union of pixel rectangles (right and bottom exclusive), shaped like
// the region class the system's drawing code creates and selects.
#pragma once

#include <vector>

#include "platform/base/types.h"

namespace kiv::canvas {

class Region {
 public:
  Region() = default;
  virtual ~Region() = default;
  Region(const Region&) = default;
  Region& operator=(const Region&) = default;

  // Each Create replaces what the region held. An empty or inverted rectangle gives an empty
  // region.
  win::BOOL CreateRectRgn(int left, int top, int right, int bottom);
  // The desktop rule: corners cut by an ellipse of ellipseWidth × ellipseHeight (clamped to
  // the rectangle), symmetric on all four sides.
  win::BOOL CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);

  // Adds a rectangle to the region (union); empty rectangles add nothing.
  void UnionRect(const win::RECT& rect);
  win::BOOL PtInRegion(int x, int y) const;
  bool IsEmpty() const { return rects_.empty(); }
  // Frees the region: afterwards it is empty.
  win::BOOL DeleteObject();

  // The rectangles whose union is the region; they may overlap.
  const std::vector<win::RECT>& Rects() const { return rects_; }

  // The smallest rectangle holding the region; empty for an empty region.
  win::RECT Bounds() const;
  void Offset(int dx, int dy);
  // The part of the region inside the rectangle, or inside the other region.
  Region Intersected(const win::RECT& rect) const;
  Region Intersected(const Region& other) const;
  // Whether the region covers the whole rectangle (always for an empty rectangle).
  bool Covers(const win::RECT& rect) const;

 private:
  std::vector<win::RECT> rects_;
};

}  // namespace kiv::canvas
