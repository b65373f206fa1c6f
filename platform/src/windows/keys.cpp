#include "platform/windows/keys.h"

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "platform/process/thread.h"
#include "platform/windows/hotkeys.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"
#include "windows/window_messages.h"

namespace kiv::keys {
namespace {

struct KeyName {
  std::string_view name;
  win::UINT code;
};

constexpr std::array<KeyName, 19> kNames{{
    {"BACK", win::VK_BACK},     {"TAB", win::VK_TAB},       {"CLEAR", win::VK_CLEAR},   {"ENTER", win::VK_RETURN},
    {"RETURN", win::VK_RETURN}, {"ESCAPE", win::VK_ESCAPE}, {"ESC", win::VK_ESCAPE},    {"SPACE", win::VK_SPACE},
    {"PRIOR", win::VK_PRIOR},   {"PAGEUP", win::VK_PRIOR},  {"NEXT", win::VK_NEXT},     {"PAGEDOWN", win::VK_NEXT},
    {"END", win::VK_END},       {"HOME", win::VK_HOME},     {"LEFT", win::VK_LEFT},     {"UP", win::VK_UP},
    {"RIGHT", win::VK_RIGHT},   {"DOWN", win::VK_DOWN},     {"DELETE", win::VK_DELETE},
}};

// The character a key makes, 0 for none.
char16_t CharacterOf(win::UINT key) {
  switch (key) {
    case win::VK_BACK: return 0x08;
    case win::VK_TAB: return 0x09;
    case win::VK_RETURN: return 0x0D;
    case win::VK_ESCAPE: return 0x1B;
    case win::VK_SPACE: return u' ';
    default: break;
  }
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return static_cast<char16_t>(key);
  return 0;
}

// The key that makes a character, 0 for a character made otherwise.
win::UINT KeyOf(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<win::UINT>(c - u'a' + 'A');
  if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ') return c;
  return 0;
}

win::LPARAM KeyData(bool up) { return up ? static_cast<win::LPARAM>(0xC0000001u) : 1; }

// The messages of keys typed in one go, posted to their target together: one look at the
// target's queue for a batch instead of one for each message.
class KeyMessages {
 public:
  explicit KeyMessages(win::HWND target) : target_(target) {}
  ~KeyMessages() { Flush(); }
  KeyMessages(const KeyMessages&) = delete;
  KeyMessages& operator=(const KeyMessages&) = delete;

  void Add(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (count_ == kCapacity) Flush();
    std::construct_at(At(count_++), win::MSG{target_, message, wParam, lParam, 0, {}});
  }

 private:
  static constexpr std::size_t kCapacity = 48;

  // The batch's storage is filled message by message, not cleared as a whole for every key.
  win::MSG* At(std::size_t index) { return reinterpret_cast<win::MSG*>(storage_) + index; }

  void Flush() {
    if (count_ != 0) windows::PostToWindow(target_, std::span(At(0), count_));
    count_ = 0;
  }

  win::HWND target_;
  alignas(win::MSG) std::byte storage_[kCapacity * sizeof(win::MSG)];
  std::size_t count_ = 0;
};

bool ForHotKey(win::UINT key) {
  const auto claim = kiv::windows::FindHotKey(0, key);
  if (!claim) return false;
  win::PostMessage(claim->hwnd, win::WM_HOTKEY, static_cast<win::WPARAM>(claim->id), static_cast<win::LPARAM>(key << 16));
  return true;
}

}  // namespace

win::HWND InputTarget() {
  if (win::HWND focus = win::GetFocus()) return focus;
  return ActiveWindow();
}

win::HWND ActiveWindow() {
  const win::DWORD thread = win::GetCurrentThreadId();
  for (win::HWND hwnd : windows::OwnTopLevel()) {
    if (win::GetWindowThreadProcessId(hwnd, nullptr) == thread && win::IsWindowVisible(hwnd) &&
        win::IsWindowEnabled(hwnd))
      return hwnd;
  }
  return 0;
}

bool PressKey(win::UINT virtualKey) {
  if (ForHotKey(virtualKey)) return true;
  const win::HWND target = InputTarget();
  if (target == 0) return false;
  KeyMessages messages(target);
  messages.Add(win::WM_KEYDOWN, virtualKey, KeyData(false));
  if (char16_t c = CharacterOf(virtualKey)) messages.Add(win::WM_CHAR, c, KeyData(false));
  messages.Add(win::WM_KEYUP, virtualKey, KeyData(true));
  return true;
}

bool TypeText(u16v text) {
  const win::HWND target = InputTarget();
  if (target == 0) return false;
  KeyMessages messages(target);
  for (char16_t c : text) {
    const win::UINT key = KeyOf(c);
    if (key != 0) messages.Add(win::WM_KEYDOWN, key, KeyData(false));
    messages.Add(win::WM_CHAR, c, KeyData(false));
    if (key != 0) messages.Add(win::WM_KEYUP, key, KeyData(true));
  }
  return true;
}

std::optional<win::UINT> KeyFromName(std::string_view name) {
  std::string upper;
  for (char c : name) upper.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
  for (const KeyName& k : kNames)
    if (k.name == upper) return k.code;
  // F1 to F24: one or two digits (a longer number names no key, however it would read).
  if (upper.size() >= 2 && upper.size() <= 3 && upper[0] == 'F' &&
      upper.find_first_not_of("0123456789", 1) == std::string::npos) {
    const int n = upper.size() == 2 ? upper[1] - '0' : (upper[1] - '0') * 10 + (upper[2] - '0');
    if (n >= 1 && n <= 24) return win::VK_F1 + static_cast<win::UINT>(n - 1);
    return std::nullopt;
  }
  if (upper.size() == 1 && ((upper[0] >= 'A' && upper[0] <= 'Z') || (upper[0] >= '0' && upper[0] <= '9')))
    return static_cast<win::UINT>(upper[0]);
  return std::nullopt;
}

}  // namespace kiv::keys
