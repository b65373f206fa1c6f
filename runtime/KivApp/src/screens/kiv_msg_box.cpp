/*
 * Shows modal message boxes for information, errors, questions and warnings. The public functions
 * end in ShowBox, the numbered forms after looking their text up, and it runs one dialog whose INI
 * layout depends on the kind of box. While the layout is open the dialog sets itself up; then it
 * hides its labels, whose texts are written onto the background at each erase. A short timer
 * sounds the alert once the box is running. The answer is 1 for OK or Yes and 2 for everything
 * else.
 */
#include "kivapp/screens/kiv_msg_box.h"

#include <string>

#include "kivapp/kiv_msg.h"
#include "kivapp/screens/kiv_base_dlg.h"
#include "platform/windows/keys.h"
#include "platform/windows/msgbox.h"
#include "screens/label_text.h"
#include "screens/layout_file.h"
#include "termsys/termsys.h"

namespace kiv::app {
namespace {

constexpr win::UINT kAlertTimer = 4;
constexpr win::UINT kAlertDelayMs = 10;

enum class BoxKind { Info, Error, Question, Warning };

const char16_t* LayoutOf(BoxKind kind) {
  switch (kind) {
    case BoxKind::Info: return u"_InfoBox.ini";
    case BoxKind::Error: return u"_ErrBox.ini";
    case BoxKind::Question: return u"_QstBox.ini";
    // Warning takes this branch, and so would a new kind without a case of its own.
    default: return u"_WarBox.ini";
  }
}

class CKivMsgBoxDlg : public CKivBaseDlg {
 public:
  // The texts are copied, so the caller's pointers need not outlive the constructor. A null
  // caption and an empty one differ: null leaves the caption control as the layout made it, empty
  // overwrites it with nothing.
  CKivMsgBoxDlg(kiv::ui::CWnd* parent, BoxKind kind, const char16_t* text, const char16_t* caption)
      : CKivBaseDlg(kMsgBoxTemplateId, parent),
        caption_(caption != nullptr ? caption : u""),
        text_(text != nullptr ? text : u""),
        layout_(LayoutOf(kind)),
        kind_(kind),
        hasCaption_(caption != nullptr) {}

  win::BOOL OnInitDialog() override {
    if (!ini_.Open(LayoutFilePath(layout_).c_str())) {
      // Without a layout the answer of the platform's box becomes the dialog's result, and the
      // base set-up and the alert timer are skipped.
      EndDialog(PlainBox());
      return win::FALSE;
    }
    // Must run between Open and Close, while the layout can still be read.
    CKivBaseDlg::OnInitDialog();
    SetWindowText(u"NELVO_KIVMSGBOX");
    if (kiv::ui::CWnd* textControl = GetDlgItem(kMsgBoxTextId)) textControl->SetWindowText(text_);
    ini_.Close();
    HideLabels(ctrls_);
    if (hasCaption_) {
      if (kiv::ui::CWnd* captionControl = GetDlgItem(kMsgBoxCaptionId)) captionControl->SetWindowText(caption_);
      Invalidate();
    }
    SetCtrlFocus(focus_.GetStartFocus());
    // The alert waits for a timer message, so it runs from the message loop, after this method has
    // returned.
    SetTimer(kAlertTimer, kAlertDelayMs);
    // FALSE tells the dialog manager that the focus is already set; TRUE would let it choose a
    // control itself.
    return win::FALSE;
  }

  void OnTimer(win::UINT id) override {
    if (id != kAlertTimer) {
      CKivBaseDlg::OnTimer(id);
      return;
    }
    // The timer repeats until killed; stopping it first makes the alert sound once per box.
    KillTimer(kAlertTimer);
    const win::HWND focus = win::GetFocus();
    // IsChild is false for a focus outside the dialog, and keys would then go to another window.
    // Bringing the focus back lets the box's keys work.
    if (focus == 0 || !win::IsChild(m_hWnd, focus)) win::SetFocus(m_hWnd);
    SysStopBuzzer();
    SysPlayBuzzer(2, 0, 0);
    SysPlayVibrator(4, 1, 100, 0);
  }

  // Keys become posted WM_COMMAND messages, as if a button had been clicked: F1 cancels and F4
  // accepts wherever the focus is. Enter answers with the focused button, so with Cancel focused
  // it posts IDCANCEL; on another control it goes on to the base class.
  win::BOOL PreTranslateMessage(win::MSG* msg) override {
    if (msg->message == win::WM_KEYDOWN) {
      const int focused = win::GetDlgCtrlID(win::GetFocus());
      switch (msg->wParam) {
        case win::VK_RETURN:
          if (focused == win::IDOK || focused == win::IDCANCEL) {
            PostMessage(win::WM_COMMAND, static_cast<win::WPARAM>(focused), 0);
            return win::TRUE;
          }
          break;
        case win::VK_F1: PostMessage(win::WM_COMMAND, win::IDCANCEL, 0); return win::TRUE;
        case win::VK_F4: PostMessage(win::WM_COMMAND, win::IDOK, 0); return win::TRUE;
        default: break;
      }
    }
    return CKivBaseDlg::PreTranslateMessage(msg);
  }

  win::BOOL OnEraseBkgnd(kiv::ui::CDC* dc) override {
    CKivBaseDlg::OnEraseBkgnd(dc);
    DrawLabelTexts(dc, this, ctrls_, colors_);
    return win::TRUE;
  }

  win::HBRUSH OnCtlColor(kiv::ui::CDC* dc, kiv::ui::CWnd* wnd, win::UINT ctlColor) override {
    const win::HBRUSH brush = CKivBaseDlg::OnCtlColor(dc, wnd, ctlColor);
    // A hollow brush fills nothing, so static controls do not cover the background and the label
    // texts drawn on it.
    return ctlColor == kiv::ui::CTLCOLOR_STATIC ? hollowBrush_ : brush;
  }

 private:
  // The box without its layout: the platform's box. A question's default answer is No, so
  // that a box nobody sees never agrees to anything.
  int PlainBox() const {
    if (kind_ == BoxKind::Question) {
      // Yes gives 1 and No gives 2, the same values as IDOK and IDCANCEL, so ShowBox passes them
      // on unchanged.
      return win::MessageBox(m_hWnd, text_.c_str(), u"KivMsgBox", win::MB_YESNO | win::MB_DEFBUTTON2) == win::IDYES ? 1 : 2;
    }
    return win::MessageBox(m_hWnd, text_.c_str(), u"KivMsgBox", win::MB_OK) == win::IDOK ? 1 : 2;
  }

  std::u16string caption_;
  std::u16string text_;
  std::u16string layout_;
  BoxKind kind_;
  bool hasCaption_;
};

int ShowBox(kiv::ui::CWnd* parent, BoxKind kind, const char16_t* text, const char16_t* caption) {
  CKivMsgBoxDlg box(parent, kind, text, caption);
  const auto result = box.DoModal();
  // A result other than 1 or 2, such as the -1 of a dialog that could not be created, counts as 2,
  // so a failure never reads as consent.
  return result == 1 || result == 2 ? static_cast<int>(result) : 2;
}

}  // namespace

int KivInfoBox(kiv::ui::CWnd* parent, const char16_t* text, const char16_t* caption) {
  return ShowBox(parent, BoxKind::Info, text, caption);
}
int KivInfoBox(kiv::ui::CWnd* parent, std::int32_t number, const char16_t* caption) {
  return KivInfoBox(parent, KivMsg_GetMsg(number).c_str(), caption);
}
int KivErrBox(kiv::ui::CWnd* parent, const char16_t* text) { return ShowBox(parent, BoxKind::Error, text, nullptr); }
int KivErrBox(kiv::ui::CWnd* parent, std::int32_t number) { return KivErrBox(parent, KivMsg_GetMsg(number).c_str()); }
int KivQuestionBox(kiv::ui::CWnd* parent, const char16_t* text) {
  return ShowBox(parent, BoxKind::Question, text, nullptr);
}
int KivQuestionBox(kiv::ui::CWnd* parent, std::int32_t number) {
  return KivQuestionBox(parent, KivMsg_GetMsg(number).c_str());
}
int KivWarBox(kiv::ui::CWnd* parent, const char16_t* text) { return ShowBox(parent, BoxKind::Warning, text, nullptr); }
int KivWarBox(kiv::ui::CWnd* parent, std::int32_t number) { return KivWarBox(parent, KivMsg_GetMsg(number).c_str()); }

}  // namespace kiv::app
