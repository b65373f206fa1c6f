// An icon strip: one bitmap holding the frames side by side, drawn one frame at a time.
#pragma once

#include <string>

#include "platform/base/types.h"
#include "platform/drawing/canvas.h"

namespace bezel {

class CBezelIcon {
 public:
  CBezelIcon() = default;
  ~CBezelIcon();
  CBezelIcon(const CBezelIcon&) = delete;
  CBezelIcon& operator=(const CBezelIcon&) = delete;

  // Loads the strip (a missing or unreadable file leaves no bitmap; nothing is shown).
  void Load(const std::u16string& file, int frameCount, const win::RECT& rect);
  // The frame at the icon's rectangle; with a transparent colour its pixels are left out.
  void Draw(kiv::canvas::Canvas& canvas, bool whiteTransparent) const;

  win::HBITMAP bitmap = 0;
  int frameCount = 5;
  win::RECT rect;
  int frame = 0;
};

// The source part of the bitmap at the destination, leaving out the pixels of one colour: the
// canvas is clipped to the other pixels for the copy.
void TransparentBlt(kiv::canvas::Canvas& canvas, const win::RECT& destination, win::HBITMAP bitmap,
                    const win::RECT& source, win::COLORREF transparent);

// Loads a bitmap file; null when it is missing or unreadable.
win::HBITMAP LoadBitmapFile(const std::u16string& file);

}  // namespace bezel
