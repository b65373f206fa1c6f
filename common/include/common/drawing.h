// Drawing helpers of the owner-drawn screens: text in a rectangle, solid and gradient fills,
// rounded gradient panels, colour blending and bitmaps from files.
#pragma once

#include <string_view>

#include "platform/drawing/canvas.h"
#include "platform/drawing/gdi.h"
#include "platform/base/types.h"

namespace kiv::cmn {

using kiv::canvas::Canvas;

// One line, vertically centred, on a transparent background in colour. align's first
// character: 'L' left, 'R' right, anything else (or null) centred. The canvas's text colour and
// background mode are restored afterwards.
void Kiv_DrawText(Canvas& dc, std::u16string_view text, const win::RECT& rect, const char16_t* align,
                  win::COLORREF colour);
#if KIV_TERMINAL_BUILD
// The same in a copy of the window's font (the window answers WM_GETFONT); the canvas's font
// is restored afterwards. A window without a font draws in the canvas's font.
void Kiv_DrawText(Canvas& dc, std::u16string_view text, const win::RECT& rect, const char16_t* align,
                  win::COLORREF colour, win::HWND window);
#endif

// Paints the rectangle in colour, which stays the canvas's background colour.
void FillSolidRect(Canvas& dc, const win::RECT& rect, win::COLORREF colour);
void FillSolidRect(Canvas& dc, int x, int y, int width, int height, win::COLORREF colour);

// Row by row from first to second colour: bottom to top (Rect) or top to bottom (RectRev).
void Kiv_GradientFillRect(Canvas& dc, const win::RECT& rect, win::COLORREF first, win::COLORREF second);
void Kiv_GradientFillRectRev(Canvas& dc, const win::RECT& rect, win::COLORREF first, win::COLORREF second);
// The same inside a rounded rectangle, which stays the canvas's clipping region.
void Kiv_GradientFillRoundRect(Canvas& dc, const win::RECT& rect, win::COLORREF first, win::COLORREF second,
                               int corner);
void Kiv_GradientFillRoundRectRev(Canvas& dc, const win::RECT& rect, win::COLORREF first, win::COLORREF second,
                                  int corner);

// a over b: alpha 255 gives a, 0 gives b.
win::COLORREF Kiv_AlphaBliend(win::COLORREF a, win::COLORREF b, win::BYTE alpha);

// A bitmap file as a bitmap object; null when it cannot be loaded. A missing file is first
// reported in a message box ("Bitmap File Not Exist").
win::HBITMAP Kiv_LoadBitmap(const char16_t* path);

}  // namespace kiv::cmn
