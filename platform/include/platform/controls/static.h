// The static control (class "STATIC"): a text on its parent's background. Its colours come
// from the parent's answer to WM_CTLCOLORSTATIC: the brush fills the control (a null brush
// leaves the parent's background showing) and the text takes the canvas's text colour and
// background mode as the parent set them.
#pragma once

#include "platform/base/types.h"

namespace win {

inline constexpr DWORD SS_LEFT = 0x0000;
inline constexpr DWORD SS_CENTER = 0x0001;
inline constexpr DWORD SS_RIGHT = 0x0002;
inline constexpr DWORD SS_SIMPLE = 0x000B;
inline constexpr DWORD SS_LEFTNOWORDWRAP = 0x000C;
inline constexpr DWORD SS_TYPEMASK = 0x001F;
inline constexpr DWORD SS_NOPREFIX = 0x0080;
inline constexpr DWORD SS_CENTERIMAGE = 0x0200;

}  // namespace win
