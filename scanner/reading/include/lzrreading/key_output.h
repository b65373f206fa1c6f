// The read routes other than the ring: key messages posted to a window, the clipboard with a
// paste keystroke, and keyboard events typed character by character.
#pragma once

#include <cstdint>

#include "platform/base/types.h"
#include "platform/windows/keyboard.h"

namespace kiv::lzr {

// The language flag of the reader: 1 when the system's default language is Japanese (0x0411).
bool SystemLanguageIsJapanese();
inline keyboard::Layout LayoutOf(bool japanese) { return japanese ? keyboard::Layout::Japanese : keyboard::Layout::Us; }

// Types one character as keyboard events (nothing for bytes 0x80 and above).
void SendCharKey(std::uint8_t ch, keyboard::Layout layout);
// Every byte, terminator included, as keyboard events.
void KeyEventOutput(const std::uint8_t* data, std::uint32_t length, keyboard::Layout layout);
// Key-down, key-up and character messages for every byte, posted to the window.
void PostKeyOutput(win::HWND window, const std::uint8_t* data, std::uint32_t length);
// The read without its terminator as Unicode text on the clipboard (opened on the owner window),
// Ctrl+V typed, then the terminator typed. kOk, or kResourceMissing (nothing typed) when the
// clipboard cannot take the text.
std::int32_t ClipboardOutput(win::HWND owner, const std::uint8_t* data, std::uint32_t length, std::uint8_t endCode,
                             keyboard::Layout layout);
// A silent key-down and a key-up of virtual key 0: a program scan's read is announced this way.
void SendNullKey();

}  // namespace kiv::lzr
