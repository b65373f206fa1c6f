// Bitmap files (.bmp) loaded as bitmap objects: the desktop's image loader and the terminal's.
#pragma once

#include "platform/drawing/gdi.h"
#include "platform/base/types.h"

namespace win {

inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT LR_LOADFROMFILE = 0x0010;
inline constexpr UINT LR_CREATEDIBSECTION = 0x2000;

// Only bitmaps from files (IMAGE_BITMAP with LR_LOADFROMFILE) at their own size (cx = cy = 0);
// anything else fails with ERROR_NOT_SUPPORTED. A missing file fails with its path error, a
// file that is not a readable bitmap with ERROR_INVALID_DATA.
HANDLE LoadImage(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT load);

// The terminal's loader: the same bitmap object, or null.
HBITMAP SHLoadDIBitmap(LPCWSTR fileName);

}  // namespace win
