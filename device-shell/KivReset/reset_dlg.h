// KivReset: restarts the menu program. Its wait window closes the old menu, waits until the old
// process has ended, and starts a new menu with KivReset's own command line.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

namespace kiv::reset {

inline constexpr win::UINT kResetTemplateId = 102;
inline constexpr win::UINT kExecCommand = 1000;
inline constexpr win::UINT kTextId = 1001;
inline constexpr win::UINT kEndCommand = 1002;
inline constexpr win::UINT kEndTimer = 1;
inline constexpr win::UINT kEndTimerMs = 3000;
// How long the old menu's process is waited for before the wait is logged (and goes on).
inline constexpr win::DWORD kMenuEndWaitMs = 180000;

// The dialog template (a popup with a border and the text "Please Wait...").
void RegisterResetTemplate();

// Closes the window titled title, waits for its process to end, pauses a second, then starts
// program with arguments. The start's result (1 started, 0 not).
int CloseAndRestart(const char16_t* title, const std::u16string& program, const std::u16string& arguments);

class CKivResetDlg : public kiv::ui::CDialog {
 public:
  explicit CKivResetDlg(std::u16string commandLine);
  win::BOOL OnInitDialog() override;
  win::BOOL PreTranslateMessage(win::MSG* msg) override;
  win::BOOL OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
  void OnTimer(win::UINT id) override;

 private:
  std::u16string commandLine_;
};

}  // namespace kiv::reset
