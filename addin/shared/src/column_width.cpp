#include "addin/column_width.h"

namespace kiv::addin {

double MM2ColumnWidth(double millimetres, double fontSize) {
  constexpr double kPointMillimetres = 0.35277777777777775;  // 25.4 / 72
  const int size = static_cast<int>(fontSize + 0.5);
  // The width of a column is counted in characters of the font plus a fixed padding.
  const double padding = (size / 6) * 1.5 + 2.25;
  const int q = (size - 1) / 3;
  const int r = (size - 1) - 3 * q;
  const double unit = r == 0 ? q * 1.5 + 0.75 : (q + 1) * 1.5;
  return (millimetres / kPointMillimetres - padding) / unit * 1.075;
}

}  // namespace kiv::addin
