// The progress bar (class "msctls_progress32"): a frame filled from the left in proportion to
// its position within its range (0 to 100 until set). A position outside the range is held at
// the nearer end, as the common control does.
#pragma once

#include "platform/windows/messages.h"

namespace win {

inline constexpr const char16_t* PROGRESS_CLASS = u"msctls_progress32";

// PBM_SETRANGE: lParam low word the low end, high word the high end (0 to 65535); the previous
// range in the same form. PBM_SETRANGE32: wParam low, lParam high; the previous range as
// PBM_SETRANGE gives it. PBM_SETPOS and PBM_DELTAPOS: the previous position. PBM_GETRANGE:
// wParam non-zero gives the low end, else the high end. PBM_GETPOS: the position.
inline constexpr UINT PBM_SETRANGE = WM_USER + 1;
inline constexpr UINT PBM_SETPOS = WM_USER + 2;
inline constexpr UINT PBM_DELTAPOS = WM_USER + 3;
inline constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
inline constexpr UINT PBM_GETRANGE = WM_USER + 7;
inline constexpr UINT PBM_GETPOS = WM_USER + 8;

}  // namespace win
