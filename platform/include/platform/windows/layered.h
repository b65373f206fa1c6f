// Layered windows: a top-level window drawn with a constant alpha (or a colour key) over what
// lies below. Nothing is blended here; the attributes are kept per window, for the screen's
// composition and for tests.
#pragma once

#include "platform/base/types.h"

namespace win {

inline constexpr DWORD WS_EX_LAYERED = 0x00080000;
inline constexpr DWORD LWA_COLORKEY = 0x1;
inline constexpr DWORD LWA_ALPHA = 0x2;

// FALSE for a window that does not exist.
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags);
// FALSE when the window has never been given attributes.
BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags);

}  // namespace win
