// CDialog: a dialog built from a template of the program (kiv::dialogs::RegisterTemplate),
// run modally (DoModal: the owner is disabled meanwhile, keys pass PreTranslateMessage and the
// dialog manager) or modelessly (Create). OnInitDialog runs once the template's controls exist;
// IDOK and IDCANCEL commands end a modal dialog through OnOK and OnCancel.
#pragma once

#include <cstdint>

#include "platform/ui/wnd.h"

namespace kiv::ui {

class CDialog : public CWnd {
 public:
  CDialog(win::UINT templateId, CWnd* parent);
  ~CDialog() override;

  // The dialog's result (EndDialog's), or -1 when it could not be made.
  virtual std::intptr_t DoModal();
  // Modeless; false when the window could not be made.
  virtual win::BOOL Create(win::UINT templateId, CWnd* parent = nullptr);
  void EndDialog(int result);

  // Non-zero: the dialog manager gives the focus to the first control.
  virtual win::BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

  win::BOOL PreTranslateMessage(win::MSG* msg) override;
  win::BOOL OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;

  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* control);

  win::UINT GetTemplateId() const { return templateId_; }
  CWnd* GetParentWnd() const { return parent_; }

 private:
  win::UINT templateId_;
  CWnd* parent_;
  bool modal_ = false;
  bool ended_ = false;
};

}  // namespace kiv::ui
