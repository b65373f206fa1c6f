// The installer: step mode (closes the link holders, warns about the sync manager, runs the
// two installation steps as children of itself) and dialog mode (one step over the link
// library on USB port 1, driven by the library's notifications).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kivinst/device_setup.h"
#include "kivinst/installer_dialog.h"
#include "kivzly/kiv_zly.h"
#include "platform/base/types.h"

namespace kiv::inst {

// Step commands the dialog posts to itself.
enum StepCommand : win::WORD {
  kCancel = kCancelButton,
  kOpen = 1012,
  kClose = 1013,
  kGetFileInfo1 = 1014,
  kRecvFile = 1015,
  kSetScript = 1016,
  kDeinit = 1017,
  kInit = 1018,
  kEndSession = 1019,
  kHiddenEnd = 1020,
  kGetFileInfo2 = 1021,
  kGetFileInfo3 = 1022,
  kGetFileInfo4 = 1024,
};

class CKivInstDlg {
 public:
  // programFolder: Windows path text without a final backslash.
  CKivInstDlg(std::u16string programFolder, Mode mode);
  CKivInstDlg(const CKivInstDlg&) = delete;
  CKivInstDlg& operator=(const CKivInstDlg&) = delete;
  ~CKivInstDlg();

  // Runs the step; the exit code.
  std::uint32_t DoModal();
  win::HWND Window() const { return hwnd_; }

 private:
  win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  void OnInitDialog();
  void OnCommand(win::WORD id);
  void OnLinkEvent(std::uint32_t event);
  void OnFileInfoEnd();
  void CheckLanguage();
  void ChooseScript();
  void Progress();
  void ResetTo(std::uint32_t message);
  void Post(win::WORD id);
  void End(std::intptr_t result);
  void ShowCancel(bool show);
  void Query(int kind, const std::u16string& pattern);

  std::u16string programFolder_;
  Mode mode_;
  kiv::kivzly::CKivZLY zly_;
  win::HWND hwnd_ = 0;
  win::HWND cancel_ = 0;
  win::UINT linkMessage_ = 0;
  std::u16string language_;
  std::u16string system_;
  std::uint32_t exitCode_ = 0;
  int queryKind_ = 0;
  std::vector<kiv::zly::ZlyFileInfo> answers_;
  std::uint32_t previousStatus_ = 0;
  std::uint32_t previousFunction_ = 0;
  bool ended_ = false;
};

// Step mode: the chain of steps 0, 1 and 2; self is this program. Always 0.
std::uint32_t RunStepMode(const std::u16string& self);

// The program: exit code.
std::uint32_t RunKivInst(const std::vector<std::u16string>& arguments, const std::u16string& programFolder,
                         const std::u16string& self);

}  // namespace kiv::inst
