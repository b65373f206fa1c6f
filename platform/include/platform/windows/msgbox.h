// Message boxes. Each box is recorded (caption, text, buttons, icon, default and the answer) as
// one line in the file named by KIV_MSGBOX_LOG, or on stderr when it is not set. Without a
// screen a box is answered at once: with the next answer of KIV_MSGBOX_ANSWERS (comma-separated,
// e.g. "IDYES,IDOK" or "YES,1"; each box of the process takes the next one) when that is one of
// the box's buttons, else with the box's default button. Where a screen is driven (a presenter
// is set, see controls/message_box.h) the box is a modal window that waits for its answer.
#pragma once

#include <functional>
#include <vector>

#include "platform/base/types.h"
#include "platform/windows/windows.h"  // the owner: callers pass GetForegroundWindow() and the like

namespace win {

inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005;
inline constexpr UINT MB_CANCELTRYCONTINUE = 0x00000006;
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x00000040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_DEFBUTTON1 = 0x00000000;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100;
inline constexpr UINT MB_DEFBUTTON3 = 0x00000200;
inline constexpr UINT MB_DEFBUTTON4 = 0x00000300;
inline constexpr UINT MB_APPLMODAL = 0x00000000;
inline constexpr UINT MB_SYSTEMMODAL = 0x00001000;
inline constexpr UINT MB_TASKMODAL = 0x00002000;
inline constexpr UINT MB_SETFOREGROUND = 0x00010000;
inline constexpr UINT MB_TOPMOST = 0x00040000;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;

// 0 for a button layout Windows does not have.
int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

}  // namespace win

namespace kiv::windows {

struct MessageBoxRequest {
  win::HWND owner = 0;
  std::u16string text;
  std::u16string caption;
  win::UINT type = 0;
  std::vector<int> buttons;  // left to right
  int defaultButton = 0;
};

// Shows a box and returns the button that answered it. Empty: boxes answer at once.
using MessageBoxPresenter = std::function<int(const MessageBoxRequest& box)>;
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

}  // namespace kiv::windows
