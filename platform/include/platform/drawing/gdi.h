// Drawing objects: colours, fonts and bitmaps behind 32-bit handles, as the drawing code of the
// system creates, selects and deletes them. A canvas (canvas.h) draws with them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/drawing/bmp.h"
#include "platform/base/types.h"

namespace win {

using HGDIOBJ = std::uint32_t;
using HFONT = HGDIOBJ;
using HBITMAP = HGDIOBJ;
using HBRUSH = HGDIOBJ;

inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | static_cast<COLORREF>(g) << 8 | static_cast<COLORREF>(b) << 16;
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>(c >> 8); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>(c >> 16); }

inline constexpr int LF_FACESIZE = 32;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;

struct LOGFONT {
  LONG lfHeight = 0;  // < 0: character height in pixels; > 0: cell height; 0: default size
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = FW_NORMAL;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  WCHAR lfFaceName[LF_FACESIZE] = {};
};

struct BITMAP {
  LONG bmType = 0;
  LONG bmWidth = 0;
  LONG bmHeight = 0;
  LONG bmWidthBytes = 0;
  WORD bmPlanes = 0;
  WORD bmBitsPixel = 0;
  void* bmBits = nullptr;
};

inline constexpr UINT BS_SOLID = 0;
inline constexpr UINT BS_NULL = 1;
inline constexpr UINT BS_HOLLOW = BS_NULL;

struct LOGBRUSH {
  UINT lbStyle = BS_SOLID;
  COLORREF lbColor = 0;
  std::uintptr_t lbHatch = 0;
};

inline constexpr int WHITE_BRUSH = 0;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int DEFAULT_GUI_FONT = 17;

// System colours: the terminal's fixed scheme.
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;

// Null when lf is null.
HFONT CreateFontIndirect(const LOGFONT* lf);
HBRUSH CreateSolidBrush(COLORREF colour);
// The default font and the white, black and null brushes (stock objects: DeleteObject leaves
// them alone); 0 for any other number.
HGDIOBJ GetStockObject(int object);
COLORREF GetSysColor(int index);
// A stock brush of the system colour.
HBRUSH GetSysColorBrush(int index);
// Copies the font's description or the bitmap's size; returns the bytes written, 0 for a
// handle of another kind or a buffer that is too small.
int GetObject(HGDIOBJ h, int size, LOGFONT* out);
int GetObject(HGDIOBJ h, int size, BITMAP* out);
int GetObject(HGDIOBJ h, int size, LOGBRUSH* out);
BOOL DeleteObject(HGDIOBJ h);

}  // namespace win

namespace kiv::gdi {

// Every font draws with this face: screens render the same on every host.
inline constexpr char16_t kPinnedFace[] = u"IPAGothic";
inline constexpr win::LONG kDefaultFontHeight = -12;

// A bitmap object over decoded pixels (owned by the bitmap).
win::HBITMAP CreateBitmap(bmp::Image image);
// The pixels of a bitmap handle; null for another kind of handle.
std::shared_ptr<const bmp::Image> BitmapPixels(win::HBITMAP h);
// The description of a font handle; null for another kind of handle.
std::shared_ptr<const win::LOGFONT> FontOf(win::HFONT h);
// The description of a brush handle; null for another kind of handle.
std::optional<win::LOGBRUSH> BrushOf(win::HBRUSH h);

}  // namespace kiv::gdi
