// KivProc: starts a program or opens a document behind a full-screen "Please wait..." window,
// and ends when the user comes back to it or presses Fn+7 once the hint shows.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

namespace kiv::proc {

inline constexpr win::UINT kPortraitTemplateId = 102;
inline constexpr win::UINT kLandscapeTemplateId = 103;
inline constexpr win::UINT kTextId = 1000;
inline constexpr win::UINT kExitCommand = 1001;
inline constexpr win::UINT kExecCommand = 1002;
inline constexpr win::UINT kHintId = 1003;
inline constexpr win::UINT kHintTimer = 1;
inline constexpr win::UINT kHintTimerMs = 3000;
// The started program is watched so that its end brings the wait window back (see OnTimer).
inline constexpr win::UINT kWatchTimer = 2;
inline constexpr win::UINT kWatchTimerMs = 250;

void RegisterProcTemplates();

// The template whose layout suits a screen: the portrait one when the screen is at least as high
// as wide, else the landscape one.
win::UINT LayoutTemplateFor(int screenWidth, int screenHeight);

class CKivProcDlg : public kiv::ui::CDialog {
 public:
  // target: argument 1 (a program ending in ".exe", else a document); parameters: argument 2.
  CKivProcDlg(std::u16string target, std::u16string parameters);
  ~CKivProcDlg() override;

  win::BOOL OnInitDialog() override;
  win::BOOL PreTranslateMessage(win::MSG* msg) override;
  win::BOOL OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;
  void OnActivate(win::UINT state, kiv::ui::CWnd* other, win::BOOL minimized) override;
  void OnTimer(win::UINT id) override;

  void OnExec();
  // Moves each control the template holds to its place there; others stay as they are.
  void RelayOut(win::UINT templateId);
  win::LRESULT OnKivFn(win::WPARAM wParam, win::LPARAM lParam);

  int Started() const { return started_; }
  // 0 after a successful start, the platform's last error after a failed one, 2 before any.
  win::DWORD StartStatus() const { return startStatus_; }

 private:
  void LayOut();

  int started_ = 0;
  std::u16string target_;
  std::u16string parameters_;
  win::DWORD startStatus_ = 2;
  win::HANDLE process_ = 0;
};

}  // namespace kiv::proc
