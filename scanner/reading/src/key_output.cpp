#include "lzrreading/key_output.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "lzrreading/read_format.h"
#include "platform/base/global_memory.h"
#include "platform/codepage/codepage.h"
#include "platform/machine/machine.h"
#include "platform/windows/clipboard.h"
#include "platform/windows/messages.h"

namespace kiv::lzr {
namespace {

constexpr win::BYTE kShift = 0x10;
constexpr win::BYTE kControl = 0x11;
constexpr win::BYTE kPaste = 'V';
constexpr win::UINT kKeyDown = 0x100, kKeyUp = 0x101, kChar = 0x102;

void Down(win::BYTE key) { win::keybd_event(key, 0, win::KEYEVENTF_SILENT, 0); }
void Up(win::BYTE key) { win::keybd_event(key, 0, win::KEYEVENTF_KEYUP, 0); }

}  // namespace

bool SystemLanguageIsJapanese() { return kiv::machine::Current().langId == 0x0411; }

void SendCharKey(std::uint8_t ch, keyboard::Layout layout) {
  if (ch >= 0x80) return;
  win::BYTE key = ch;
  bool shift = false;
  if (ch <= 0x20 || ch == 0x7F || (ch >= '0' && ch <= '9')) {
    key = ch;
  } else if (ch >= 'a' && ch <= 'z') {
    key = static_cast<win::BYTE>(ch - 0x20);
  } else if (ch >= 'A' && ch <= 'Z') {
    shift = true;
  } else if (const auto stroke = keyboard::StrokeOf(static_cast<char>(ch), layout)) {
    key = stroke->virtualKey;
    shift = stroke->shift;
  }
  // The Windows key is let go first, so that the typed key is no shortcut.
  Up(win::VK_LWIN);
  if (shift) Down(kShift);
  Down(key);
  Up(key);
  if (shift) Up(kShift);
}

void KeyEventOutput(const std::uint8_t* data, std::uint32_t length, keyboard::Layout layout) {
  for (std::uint32_t i = 0; i < length; ++i) SendCharKey(data[i], layout);
}

void PostKeyOutput(win::HWND window, const std::uint8_t* data, std::uint32_t length) {
  for (std::uint32_t i = 0; i < length; ++i) {
    for (win::UINT message : {kKeyDown, kKeyUp, kChar}) win::PostMessage(window, message, data[i], 0);
  }
}

std::int32_t ClipboardOutput(win::HWND owner, const std::uint8_t* data, std::uint32_t length, std::uint8_t endCode,
                             keyboard::Layout layout) {
  const std::uint32_t terminator = std::min(TerminatorLength(endCode), length);
  const std::uint32_t n = length - terminator;
  const std::u16string text =
      kiv::codepage::AnsiToUtf16(std::string_view(reinterpret_cast<const char*>(data), n));
  const std::size_t bytes = 2 * text.size() + 2;
  win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT, bytes);
  if (block == 0) return kResourceMissing;
  if (void* memory = win::GlobalLock(block)) {
    std::memcpy(memory, text.data(), 2 * text.size());
    win::GlobalUnlock(block);
  }
  bool placed = false;
  if (win::OpenClipboard(owner)) {
    placed = win::EmptyClipboard() && win::SetClipboardData(win::CF_UNICODETEXT, block) != 0;
    win::CloseClipboard();
  }
  if (!placed) {
    win::GlobalFree(block);
    return kResourceMissing;
  }
  Down(kControl);
  Down(kPaste);
  Up(kPaste);
  Up(kControl);
  for (std::uint32_t i = n; i < length; ++i) SendCharKey(data[i], layout);
  return kOk;
}

void SendNullKey() {
  win::keybd_event(0, 0, win::KEYEVENTF_SILENT, 0);
  win::keybd_event(0, 0, win::KEYEVENTF_KEYUP, 0);
}

}  // namespace kiv::lzr
