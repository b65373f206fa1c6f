#include <cmath>
#include <optional>

#include "common/kiv_rgn.h"

namespace kiv::cmn {

void CKivRgn::CreateRoundRectRgn(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) {
  // Degrees to radians by the terminal's own factor, a little under pi/180: at 180 degrees the
  // cosine stays just above -1, so the first band starts at the rectangle's own left edge.
  constexpr double kRadiansPerDegree = 0.01745329036310544;
  CreateRectRgn(left, top + cornerHeight, right, bottom - cornerHeight);
  std::optional<int> previousY;
  for (int degrees = 180; degrees <= 270; ++degrees) {
    const double radians = degrees * kRadiansPerDegree;
    const int x = cornerWidth + static_cast<int>(cornerWidth * std::cos(radians)) - 1;
    const int y = cornerHeight + static_cast<int>(cornerHeight * std::sin(radians));
    if (previousY == y) continue;
    previousY = y;
    UnionRect({left + x, top + y, right - x, bottom - y});
  }
}

}  // namespace kiv::cmn
