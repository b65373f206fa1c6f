// The machine's clipboard: one set of formats shared by every process of the machine, kept in
// $KIV_ROOT/clipboard (one file per format) so that a picture put there by one program can be
// read by another. Registered format names share the numbers of registered window messages,
// as on Windows. Only the process that opened the clipboard changes it; another process's
// OpenClipboard fails meanwhile.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/global_memory.h"
#include "platform/base/types.h"

namespace win {

inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_BITMAP = 2;
inline constexpr UINT CF_DIB = 8;
inline constexpr UINT CF_UNICODETEXT = 13;
inline constexpr UINT CF_ENHMETAFILE = 14;

// FALSE when another process (or an earlier open not yet closed) holds it.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Removes every format; only while opened by this process.
BOOL EmptyClipboard();
// Takes the global block (its bytes become the format's content; the block belongs to the
// clipboard and is freed by it). Returns the block, or 0 when the clipboard is not open here
// or the block cannot be stored; the caller then still owns the block. CF_BITMAP takes a
// packed device-independent bitmap (header, colours, pixels) and is kept as CF_DIB;
// CF_ENHMETAFILE the bytes of an enhanced metafile.
HANDLE SetClipboardData(UINT format, HANDLE data);
// A block with the format's bytes, owned by the clipboard and valid until CloseClipboard; 0
// when the clipboard is not open here or holds no such format.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
// 0 for a null or empty name.
UINT RegisterClipboardFormat(LPCWSTR name);

}  // namespace win

namespace kiv::clipboard {

// For tools and tests: the format's bytes without opening the clipboard.
std::optional<std::string> Read(win::UINT format);
// The formats the clipboard holds, in ascending order.
std::vector<win::UINT> Formats();
// While the clipboard is open here: the bytes become the format's content, handed over in a
// global block as SetClipboardData takes it. False, with nothing changed, when not taken.
bool Put(win::UINT format, std::string_view bytes);

}  // namespace kiv::clipboard
