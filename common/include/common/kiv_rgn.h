// The rounded-region class of the terminal dialogs' window shape and of the rounded panels.
#pragma once

#include "platform/drawing/region.h"

namespace kiv::cmn {

class CKivRgn : public kiv::canvas::Region {
 public:
  CKivRgn() = default;
  // Deletes the region.
  ~CKivRgn() override;
  CKivRgn(const CKivRgn&) = delete;
  CKivRgn& operator=(const CKivRgn&) = delete;

#if KIV_TERMINAL_BUILD
  // The terminal's own rounded rectangle, built from horizontal bands: cornerWidth and
  // cornerHeight are the corner's radii here (the desktop rule takes the ellipse's size). The
  // first and the last row of the rectangle are never part of it.
  void CreateRoundRectRgn(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
#endif
};

}  // namespace kiv::cmn
