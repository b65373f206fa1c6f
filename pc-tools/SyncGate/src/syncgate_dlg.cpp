/*
 * Shows a topmost warning when the sync manager may use USB. RunSyncGate does the registry test
 * first and opens no window if it fails; otherwise it picks the texts by language and hands them
 * to RunWarning, which builds the dialog by hand and stays in a modal loop until the button ends
 * it.
 */
#include "syncgate/syncgate_dlg.h"

#include <algorithm>

#include "platform/controls/button.h"
#include "platform/drawing/gdi.h"
#include "platform/machine/machine.h"
#include "platform/windows/messages.h"
#include "platform/windows/modal.h"
#include "platform/windows/msgbox.h"
#include "platform/windows/windows.h"
#include "syncgate/sync_manager.h"

namespace kiv::syncgate {
namespace {

constexpr win::WORD kJapanese = 1041;
constexpr int kMessageControl = 1003;

}  // namespace

WarningTexts TextsFor(win::WORD systemLocale) {
  if (systemLocale == kJapanese) {
    return {u"注意",
            u"Microsoft ActiveSync（アクティブシンク） または WMDC が、USBを使用する設定となっています。"
            u"\r\n\r\nNELVO Vorda がUSBを使用するためには、ActiveSync または WMDC のUSB接続を無効にする必要があります。"
            u"\r\n\r\nActiveSync または WMDC の USB 接続を無効にしてください。",
            u"次へ(&N)", u"ＭＳ　Ｐゴシック"};
  }
  return {u"Note",
          u"Microsoft Activesync or WMDC is using the USB port.\r\n\r\nPlease uncheck the USB connection in Activesync "
          u"or WMDC\r\n\r\nbecause NELVO Gleanary uses the USB port exclusively.",
          u"&Next", u"Tahoma"};
}

void RunWarning(const WarningTexts& texts) {
  win::HWND dialog = 0;
  kiv::windows::WindowOptions options;
  options.className = u"#32770";
  options.title = texts.caption;
  options.style = win::WS_POPUP | win::WS_CAPTION | win::WS_VISIBLE;
  options.exStyle = win::WS_EX_TOPMOST;
  // The handle is captured by reference because it is known only after Create returns. The
  // variable outlives its use, as the modal loop runs inside this function.
  options.proc = [&dialog](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
    if (m == win::WM_COMMAND && win::LOWORD(w) == win::IDOK) {
      win::EndDialog(dialog, win::IDOK);
      return 0;
    }
    return win::DefWindowProc(h, m, w, l);
  };
  dialog = kiv::windows::Create(options);
  if (dialog == 0) return;
  win::LOGFONT lf{};
  lf.lfHeight = -16;  // 12 points at 96 dots an inch
  // At most 31 characters are copied; the zeroed structure supplies the final zero.
  texts.fontFace.copy(lf.lfFaceName, std::min<std::size_t>(texts.fontFace.size(), win::LF_FACESIZE - 1));
  const win::HFONT font = win::CreateFontIndirect(&lf);
  const win::HWND message = win::CreateWindowEx(0, u"STATIC", texts.message.c_str(), win::WS_CHILD | win::WS_VISIBLE,
                                                60, 10, 360, 150, dialog, kMessageControl, 0, nullptr);
  win::SendMessage(message, win::WM_SETFONT, font, 0);
  // The button's id is IDOK, the command the window procedure above waits for.
  win::CreateWindowEx(0, u"BUTTON", texts.button.c_str(), win::WS_CHILD | win::WS_VISIBLE | win::BS_DEFPUSHBUTTON, 170,
                      170, 100, 28, dialog, win::IDOK, 0, nullptr);
  win::SetForegroundWindow(dialog);
  kiv::modal::RunModalLoop(dialog, 0);
  // Deleted only after the loop, since the message text is drawn with this font while the dialog
  // is open.
  win::DeleteObject(font);
}

bool RunSyncGate() {
  if (!IsSyncManagerUsbOn()) return false;
  RunWarning(TextsFor(kiv::machine::Current().langId));
  return true;
}

}  // namespace kiv::syncgate
