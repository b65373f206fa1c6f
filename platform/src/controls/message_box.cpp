#include "platform/controls/message_box.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/controls/static.h"
#include "platform/paint/paint.h"
#include "platform/process/process.h"
#include "platform/windows/modal.h"

namespace kiv::controls {
namespace {

constexpr int kScreenWidth = 240;
constexpr int kScreenHeight = 320;
constexpr int kMargin = 8;
constexpr int kLine = 16;
constexpr int kButtonWidth = 64;
constexpr int kButtonHeight = 24;
constexpr int kButtonGap = 6;
constexpr win::UINT kCaptionId = 0xFFFE;

struct Label {
  int id;
  std::u16string_view text;
};
constexpr std::array<Label, 9> kLabels{{
    {win::IDOK, u"OK"},
    {win::IDCANCEL, u"Cancel"},
    {win::IDABORT, u"Abort"},
    {win::IDRETRY, u"Retry"},
    {win::IDIGNORE, u"Ignore"},
    {win::IDYES, u"Yes"},
    {win::IDNO, u"No"},
    {win::IDTRYAGAIN, u"Try Again"},
    {win::IDCONTINUE, u"Continue"},
}};

std::u16string LabelOf(int id) {
  for (const Label& l : kLabels)
    if (l.id == id) return std::u16string(l.text);
  return u"?";
}

int TextHeight(const std::u16string& text, int width) {
  const win::HDC dc = win::GetDC(0);
  int height = kLine;
  if (auto* c = paint::CanvasOf(dc)) {
    win::RECT r{0, 0, width, 0};
    height = std::max(kLine, c->DrawText(text, &r, win::DT_CALCRECT | win::DT_WORDBREAK | win::DT_NOPREFIX));
  }
  win::ReleaseDC(0, dc);
  return height;
}

dialogs::DialogTemplate LayOut(const kiv::windows::MessageBoxRequest& box) {
  const int width = kScreenWidth - 2 * kMargin;
  const int inner = width - 2 * kMargin;
  const int textHeight = std::min(TextHeight(box.text, inner), kScreenHeight - 4 * kMargin - kLine - kButtonHeight);
  const int height = kMargin + kLine + kMargin / 2 + textHeight + kMargin + kButtonHeight + kMargin;
  dialogs::DialogTemplate t;
  t.style = win::WS_POPUP | win::WS_VISIBLE | win::WS_BORDER;
  t.title = box.caption;
  const int top = std::max(0, (kScreenHeight - height) / 2);
  t.rect = {kMargin, top, kMargin + width, top + height};
  int y = kMargin;
  t.controls.push_back({u"STATIC", box.caption, kCaptionId, win::WS_CHILD | win::WS_VISIBLE | win::SS_LEFTNOWORDWRAP,
                        0, {kMargin, y, kMargin + inner, y + kLine}});
  y += kLine + kMargin / 2;
  t.controls.push_back({u"STATIC", box.text, kMessageBoxTextId, win::WS_CHILD | win::WS_VISIBLE | win::SS_LEFT | win::SS_NOPREFIX,
                        0, {kMargin, y, kMargin + inner, y + textHeight}});
  y += textHeight + kMargin;
  const int count = static_cast<int>(box.buttons.size());
  int x = (width - (count * kButtonWidth + (count - 1) * kButtonGap)) / 2;
  for (int id : box.buttons) {
    const win::DWORD kind = id == box.defaultButton ? win::BS_DEFPUSHBUTTON : win::BS_PUSHBUTTON;
    t.controls.push_back({u"BUTTON", LabelOf(id), static_cast<win::UINT>(id),
                          win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP | kind, 0,
                          {x, y, x + kButtonWidth, y + kButtonHeight}});
    x += kButtonWidth + kButtonGap;
  }
  return t;
}

bool Answers(const kiv::windows::MessageBoxRequest& box, int id) { return std::find(box.buttons.begin(), box.buttons.end(), id) != box.buttons.end(); }

win::HWND OwnOwner(win::HWND owner) {
  win::DWORD pid = 0;
  return owner != 0 && win::GetWindowThreadProcessId(owner, &pid) != 0 && pid == win::GetCurrentProcessId() ? owner : 0;
}

}  // namespace

int ShowMessageBoxWindow(const kiv::windows::MessageBoxRequest& box) {
  const win::HWND owner = OwnOwner(box.owner);
  auto attach = [&box](win::HWND hwnd) {
    windows::SetProc(hwnd, [&box](win::HWND h, win::UINT m, win::WPARAM wp, win::LPARAM lp) -> win::LRESULT {
      if (m == win::WM_INITDIALOG) {
        win::SendMessage(h, win::DM_SETDEFID, static_cast<win::WPARAM>(box.defaultButton), 0);
        win::SendMessage(h, win::WM_NEXTDLGCTL, win::GetDlgItem(h, box.defaultButton), win::TRUE);
        return win::FALSE;
      }
      if (m == win::WM_COMMAND && win::HIWORD(wp) == win::BN_CLICKED) {
        int id = win::LOWORD(wp);
        if (id == win::IDCANCEL && !Answers(box, id) && box.buttons.size() == 1) id = box.buttons.front();
        if (Answers(box, id)) win::EndDialog(h, id);
        return 0;
      }
      return win::DefDlgProc(h, m, wp, lp);
    });
  };
  const win::HWND hwnd = dialogs::CreateDialogFromTemplate(LayOut(box), owner, attach, 0);
  if (hwnd == 0) return box.defaultButton;
  const std::intptr_t result = modal::RunModalLoop(hwnd, owner, [hwnd](const win::MSG& m) {
    win::MSG copy = m;
    return win::IsDialogMessage(hwnd, &copy) != win::FALSE;
  });
  // A box ended otherwise (its thread quitting) never counts as a yes: Cancel, else No.
  if (Answers(box, static_cast<int>(result))) return static_cast<int>(result);
  if (Answers(box, win::IDCANCEL)) return win::IDCANCEL;
  return Answers(box, win::IDNO) ? win::IDNO : box.defaultButton;
}

void UseMessageBoxWindows(bool on) { kiv::windows::SetMessageBoxPresenter(on ? kiv::windows::MessageBoxPresenter(ShowMessageBoxWindow) : nullptr); }

}  // namespace kiv::controls
