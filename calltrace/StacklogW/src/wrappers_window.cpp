// The Stacklog_Window group: window and message calls.
#include <string>

#include "calltrace/stacklog_wrappers.h"
#include "wrapper_text.h"

using namespace kiv::calltrace;

namespace {

constexpr const char16_t* G = kWindowGroup;

}  // namespace

extern "C" {

void PostQuitMessage_Log(int exitCode) {
  WrapperEnter(G, __LINE__, u"PostQuitMessage", u"%d", exitCode);
  win::PostQuitMessage(exitCode);
  WrapperExit(G, __LINE__, u"%s", u"(void)");
}

win::LONG GetWindowLong_Log(win::HWND hwnd, int index) {
  WrapperEnter(G, __LINE__, u"::GetWindowLong", u"0x%08x, %d", hwnd, index);
  win::LONG value = win::GetWindowLong(hwnd, index);
  WrapperExit(G, __LINE__, u"0x%08x(%d)", value, value);
  return value;
}

win::LONG SetWindowLong_Log(win::HWND hwnd, int index, win::LONG value) {
  WrapperEnter(G, __LINE__, u"::SetWindowLong", u"0x%08x, %d, 0x%08x(%d)", hwnd, index, value, value);
  win::LONG previous = win::SetWindowLong(hwnd, index, value);
  WrapperExit(G, __LINE__, u"%d", previous);
  return previous;
}

win::BOOL EndDialog_Log(win::HWND hwnd, std::intptr_t result) {
  WrapperEnter(G, __LINE__, u"::EndDialog", u"0x%08x, %d", hwnd, static_cast<int>(result));
  win::BOOL ok = win::EndDialog(hwnd, result);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  return ok;
}

win::BOOL MoveWindow_Log(win::HWND hwnd, int x, int y, int width, int height, win::BOOL repaint) {
  WrapperEnter(G, __LINE__, u"::MoveWindow", u"0x%08x, %d, %d, %d, %d, %d", hwnd, x, y, width, height, repaint);
  win::BOOL ok = win::MoveWindow(hwnd, x, y, width, height, repaint);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  return ok;
}

win::BOOL DestroyWindow_Log(win::HWND hwnd) {
  WrapperEnter(G, __LINE__, u"::DestroyWindow", u"0x%08x", hwnd);
  win::BOOL ok = win::DestroyWindow(hwnd);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  return ok;
}

win::UINT SetTimer_Log(win::HWND hwnd, win::UINT id, win::UINT elapse, win::TIMERPROC proc) {
  WrapperEnter(G, __LINE__, u"::SetTimer", u"0x%08x, %u, %u, 0x%08x", hwnd, id, elapse,
               PtrValue(reinterpret_cast<const void*>(proc)));
  win::UINT result = win::SetTimer(hwnd, id, elapse, proc);
  WrapperExit(G, __LINE__, u"%u", result);
  return result;
}

win::BOOL KillTimer_Log(win::HWND hwnd, win::UINT id) {
  WrapperEnter(G, __LINE__, u"::KillTimer", u"0x%08x, %d", hwnd, id);
  win::BOOL ok = win::KillTimer(hwnd, id);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  return ok;
}

win::HWND FindWindow_Log(win::LPCWSTR className, win::LPCWSTR title) {
  WrapperEnter(G, __LINE__, u"FindWindow", u"%s, %s", Text(className), Text(title));
  win::HWND hwnd = win::FindWindow(className, title);
  WrapperExit(G, __LINE__, u"0x%08x", hwnd);
  return hwnd;
}

win::BOOL SetForegroundWindow_Log(win::HWND hwnd) {
  WrapperEnter(G, __LINE__, u"SetForegroundWindow", u"0x%08x", hwnd);
  win::BOOL ok = win::SetForegroundWindow(hwnd);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  return ok;
}

win::HWND GetForegroundWindow_Log() {
  WrapperEnter(G, __LINE__, u"GetForegroundWindow", u"%s", u"void");
  win::HWND hwnd = win::GetForegroundWindow();
  WrapperExit(G, __LINE__, u"0x%08x", hwnd);
  return hwnd;
}

win::BOOL GetClientRect_Log(win::HWND hwnd, win::RECT* rect) {
  WrapperEnter(G, __LINE__, u"GetClientRect", u"0x%08x, 0x%08x", hwnd, PtrValue(rect));
  win::BOOL ok = win::GetClientRect(hwnd, rect);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  if (rect != nullptr)
    WrapperExtra(G, __LINE__, u" : l=%d, t=%d, r=%d, b=%d", rect->left, rect->top, rect->right, rect->bottom);
  return ok;
}

win::HWND SetFocus_Log(win::HWND hwnd) {
  WrapperEnter(G, __LINE__, u"SetFocus", u"0x%08x", hwnd);
  win::HWND previous = win::SetFocus(hwnd);
  WrapperExit(G, __LINE__, u"0x%08x", previous);
  return previous;
}

win::BOOL RegisterHotKey_Log(win::HWND hwnd, int id, win::UINT modifiers, win::UINT key) {
  WrapperEnter(G, __LINE__, u"RegisterHotKey", u"0x%08x, %d, %d, %d", hwnd, id, modifiers, key);
  win::BOOL ok = win::RegisterHotKey(hwnd, id, modifiers, key);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  return ok;
}

win::BOOL UnregisterHotKey_Log(win::HWND hwnd, int id) {
  WrapperEnter(G, __LINE__, u"UnregisterHotKey", u"0x%08x, %d", hwnd, id);
  win::BOOL ok = win::UnregisterHotKey(hwnd, id);
  WrapperExit(G, __LINE__, u"%d", ok);
  return ok;
}

win::BOOL PostMessage_Log(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (g_bStacklog) WrapperEnter(G, __LINE__, u"PostMessage", u"%s", MessageForm(hwnd, message, wParam, lParam).c_str());
  win::BOOL ok = win::PostMessage(hwnd, message, wParam, lParam);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  return ok;
}

win::LRESULT SendMessage_Log(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (g_bStacklog) WrapperEnter(G, __LINE__, u"SendMessage", u"%s", MessageForm(hwnd, message, wParam, lParam).c_str());
  win::LRESULT result = win::SendMessage(hwnd, message, wParam, lParam);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(result != 0), result);
  return result;
}

win::LRESULT DefWindowProc_Log(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (g_bStacklog)
    WrapperEnter(G, __LINE__, u"::DefWindowProc", u"%s", MessageForm(hwnd, message, wParam, lParam).c_str());
  win::LRESULT result = win::DefWindowProc(hwnd, message, wParam, lParam);
  WrapperExit(G, __LINE__, u"%d", result);
  return result;
}

}  // extern "C"
