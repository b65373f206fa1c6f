// The terminal's screen on the PC's clipboard (KIVLINK_HCOPY). The terminal composes its whole
// screen into a bitmap file of its own when asked for its function HCOPY; the link program
// receives that file like any other and puts the picture on the clipboard as CF_DIB.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace kiv::link {

// The terminal file the screen goes to, and its name in the receiving folder.
inline constexpr char kScreenFileOnTerminal[] = "\\~HCOPY.bmp";
inline constexpr char16_t kScreenFileName[] = u"~HCOPY.bmp";

// The transfer script (code-page bytes) that has the terminal write its screen, receives it
// into the folder (PC path in the code page, no final backslash), removes it from the
// terminal and ends with the buzzer.
std::string ScreenCopyScript(std::string_view receiveFolder);

// The received file as a packed device-independent bitmap (header, then the rows), read and
// written anew so that only a well-formed picture of sane size reaches the clipboard; none for
// anything else.
std::optional<std::string> ClipboardDib(std::span<const std::uint8_t> bitmapFile);

// Replaces what the clipboard holds with the bitmap. False when the clipboard is held elsewhere.
bool PutOnClipboard(win::HWND owner, const std::string& dib);

}  // namespace kiv::link
