#include "platform/windows/layered.h"

#include <map>
#include <mutex>

#include "platform/windows/windows.h"

namespace {

struct Attributes {
  win::COLORREF key = 0;
  win::BYTE alpha = 255;
  win::DWORD flags = 0;
};
struct LayeredState {
  std::mutex lock;
  std::map<win::HWND, Attributes> windows;
};
LayeredState& State() {
  static LayeredState* s = new LayeredState;
  return *s;
}

}  // namespace

namespace win {

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
  if (!IsWindow(hwnd)) return FALSE;
  LayeredState& s = State();
  std::lock_guard guard(s.lock);
  s.windows[hwnd] = {key, alpha, flags};
  return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
  LayeredState& s = State();
  std::lock_guard guard(s.lock);
  const auto it = s.windows.find(hwnd);
  if (it == s.windows.end() || !IsWindow(hwnd)) return FALSE;
  if (key != nullptr) *key = it->second.key;
  if (alpha != nullptr) *alpha = it->second.alpha;
  if (flags != nullptr) *flags = it->second.flags;
  return TRUE;
}

}  // namespace win
