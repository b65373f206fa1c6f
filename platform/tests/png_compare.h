// Golden pictures: how many pixels of two PNG files differ by more than 24 levels in a colour
// (-1 when they cannot be compared). A few pixels of glyph edges may round otherwise with
// another Cairo or Pango, so tests allow a small count.
#pragma once

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace kiv::testing {

inline long DifferingPixels(const std::filesystem::path& a, const std::filesystem::path& b) {
  using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
  Surface sa(cairo_image_surface_create_from_png(a.c_str()), &cairo_surface_destroy);
  Surface sb(cairo_image_surface_create_from_png(b.c_str()), &cairo_surface_destroy);
  if (cairo_surface_status(sa.get()) != CAIRO_STATUS_SUCCESS || cairo_surface_status(sb.get()) != CAIRO_STATUS_SUCCESS)
    return -1;
  const int w = cairo_image_surface_get_width(sa.get());
  const int h = cairo_image_surface_get_height(sa.get());
  if (w != cairo_image_surface_get_width(sb.get()) || h != cairo_image_surface_get_height(sb.get())) return -1;
  long differing = 0;
  for (int y = 0; y < h; ++y) {
    const auto* ra = cairo_image_surface_get_data(sa.get()) + y * cairo_image_surface_get_stride(sa.get());
    const auto* rb = cairo_image_surface_get_data(sb.get()) + y * cairo_image_surface_get_stride(sb.get());
    for (int x = 0; x < w * 4; x += 4) {
      for (int c = 0; c < 3; ++c) {
        if (std::abs(ra[x + c] - rb[x + c]) > 24) {
          ++differing;
          break;
        }
      }
    }
  }
  return differing;
}

}  // namespace kiv::testing
