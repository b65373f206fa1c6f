// Golden pictures of windows: a window painted as if it stood at the screen's corner, written
// as a PNG beside the test's files (and into KIV_WRITE_GOLDEN's folder when that is set, to
// renew the golden ones), then compared with the golden file of the same name.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/drawing/canvas.h"
#include "platform/paint/paint.h"
#include "platform/windows/windows.h"
#include "png_compare.h"

namespace kiv::testing {

inline kiv::canvas::Canvas WindowPicture(win::HWND window) {
  win::RECT r{};
  win::GetWindowRect(window, &r);
  win::SetWindowPos(window, 0, 0, 0, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  kiv::canvas::Canvas canvas(r.right - r.left, r.bottom - r.top);
  kiv::paint::PaintWindow(window, canvas);
  win::SetWindowPos(window, 0, r.left, r.top, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  return canvas;
}

// The golden file is <source tree>/<goldenFolder>/<name>; at most one pixel in a hundred may
// differ (glyph edges of another Cairo or Pango).
inline void ExpectGoldenPicture(const kiv::canvas::Canvas& picture, const std::filesystem::path& shots,
                                const std::filesystem::path& goldenFolder, const std::string& name) {
  const std::filesystem::path shot = shots / name;
  ASSERT_TRUE(picture.WritePng(shot)) << name;
  if (const char* write = std::getenv("KIV_WRITE_GOLDEN"))
    std::filesystem::copy_file(shot, std::filesystem::path(write) / name,
                               std::filesystem::copy_options::overwrite_existing);
  const std::filesystem::path golden = std::filesystem::path(std::getenv("KIV_SOURCE_DIR")) / goldenFolder / name;
  const long differing = DifferingPixels(shot, golden);
  EXPECT_GE(differing, 0) << name << " not comparable with " << golden;
  EXPECT_LE(differing, picture.Width() * picture.Height() / 100) << name;
}

}  // namespace kiv::testing
