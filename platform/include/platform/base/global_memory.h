// Global memory blocks: what a program hands to the clipboard. A block is a handle of the
// process's handle table holding its bytes; lock gives their address.
#pragma once

#include <cstddef>

#include "platform/base/types.h"

namespace win {

using HGLOBAL = HANDLE;

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_SHARE = 0x2000;
inline constexpr UINT GMEM_DDESHARE = GMEM_SHARE;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// A block of `bytes` bytes (zeroed: this layer never hands out old memory); 0 with
// ERROR_NOT_ENOUGH_MEMORY when it cannot be had. Flags are accepted and change nothing else.
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
// The block's bytes, stable until GlobalFree; null for a handle that is no block.
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);
// 0 when freed; the handle itself when it is no block (ERROR_INVALID_HANDLE).
HGLOBAL GlobalFree(HGLOBAL block);

}  // namespace win
