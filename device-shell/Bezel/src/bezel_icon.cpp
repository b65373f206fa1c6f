/*
 * Draws the status icons from strip bitmaps in which the frames of an icon stand side by side.
 * Load takes the strip and the place on the bar, the dialogs set frame, and Draw copies that part
 * of the strip. White can be left out by TransparentBlt, which clips the canvas to the other
 * pixels and then draws normally. LoadBitmapFile also serves the dialogs for their backgrounds.
 */
#include "bezel/bezel_icon.h"

#include <optional>

#include "platform/drawing/bitmap_file.h"
#include "platform/drawing/gdi.h"

namespace bezel {

CBezelIcon::~CBezelIcon() {
  if (bitmap != 0) win::DeleteObject(bitmap);
}

// Frees the earlier strip first, so it can be called again. If the file cannot be loaded, bitmap
// is 0 and Draw shows nothing.
void CBezelIcon::Load(const std::u16string& file, int frames, const win::RECT& where) {
  if (bitmap != 0) win::DeleteObject(bitmap);
  bitmap = LoadBitmapFile(file);
  frameCount = frames;
  rect = where;
}

void CBezelIcon::Draw(kiv::canvas::Canvas& canvas, bool whiteTransparent) const {
  if (bitmap == 0 || frameCount <= 0) return;
  win::BITMAP info{};
  if (win::GetObject(bitmap, sizeof info, &info) == 0) return;
  // A strip 80 wide with 5 frames has frames of 16, so frame 3 starts at 48. The size copied comes
  // from rect, so the picture is not scaled.
  const int frameWidth = info.bmWidth / frameCount;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  const win::RECT source{frame * frameWidth, 0, frame * frameWidth + width, height};
  if (whiteTransparent) {
    TransparentBlt(canvas, rect, bitmap, source, win::RGB(255, 255, 255));
  } else {
    canvas.BitBlt(rect.left, rect.top, width, height, bitmap, source.left, source.top);
  }
}

void TransparentBlt(kiv::canvas::Canvas& canvas, const win::RECT& destination, win::HBITMAP bitmap,
                    const win::RECT& source, win::COLORREF transparent) {
  const auto image = kiv::gdi::BitmapPixels(bitmap);
  const int width = destination.right - destination.left;
  const int height = destination.bottom - destination.top;
  const int sourceWidth = source.right - source.left;
  const int sourceHeight = source.bottom - source.top;
  if (!image || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return;
  // COLORREF keeps red in the low byte, while the pixels compared below have it in the high one:
  // RGB(255, 0, 0) is 0x0000FF there and 0xFF0000 here.
  const std::uint32_t key = (win::GetRValue(transparent) << 16) | (win::GetGValue(transparent) << 8) |
                            win::GetBValue(transparent);
  // The destination pixels whose source pixel is not the transparent colour, row by row in runs.
  kiv::canvas::Region shown;
  for (int y = 0; y < height; ++y) {
    // Maps back to the nearest source row, rounding down: with 16 rows shown on 32, row 5 takes
    // source row 2.
    const int sy = source.top + y * sourceHeight / height;
    int runStart = -1;
    // Goes one step past the last column. That step is never opaque, so it closes a run that
    // reaches the right edge.
    for (int x = 0; x <= width; ++x) {
      bool opaque = false;
      if (x < width) {
        const int sx = source.left + x * sourceWidth / width;
        // Pixels outside the image count as transparent, so a frame beyond the strip's end draws
        // nothing.
        opaque = sx >= 0 && sy >= 0 && sx < image->width && sy < image->height &&
                 (image->Pixel(sx, sy) & 0xFFFFFF) != key;
      }
      if (opaque && runStart < 0) runStart = x;
      if (!opaque && runStart >= 0) {
        shown.UnionRect({destination.left + runStart, destination.top + y, destination.left + x,
                         destination.top + y + 1});
        runStart = -1;
      }
    }
  }
  if (shown.IsEmpty()) return;
  const std::optional<kiv::canvas::Region> before = canvas.GetClipRgn();
  // Stays within a clip already set by the caller, which is put back after drawing.
  const kiv::canvas::Region clip = before ? before->Intersected(shown) : shown;
  if (clip.IsEmpty()) return;
  canvas.SelectClipRgn(&clip);
  canvas.StretchBlt(destination, bitmap, source);
  canvas.SelectClipRgn(before ? &*before : nullptr);
}

// The zero sizes keep the picture's own size. Returns 0 on failure; the caller has to delete the
// bitmap.
win::HBITMAP LoadBitmapFile(const std::u16string& file) {
  return static_cast<win::HBITMAP>(win::LoadImage(0, file.c_str(), win::IMAGE_BITMAP, 0, 0, win::LR_LOADFROMFILE));
}

}  // namespace bezel
