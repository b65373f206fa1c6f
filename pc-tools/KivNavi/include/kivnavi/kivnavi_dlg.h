// The tray navigator: the invisible navigator dialog with its tray icon and menu, and the
// message window that a copy of the program shows for one message file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kivapp/screens/kiv_img_btn.h"
#include "kivnavi/navi_message.h"
#include "kivnavi/navi_settings.h"
#include "platform/base/types.h"
#include "platform/windows/tray.h"

namespace kiv::navi {

inline constexpr char16_t kNaviTitle[] = u"NELVO_KIVNAVI";
inline constexpr char16_t kMessageTitle[] = u"NELVO_KIVNAVIMSG";
inline constexpr win::UINT kTrayCallback = 0x464;  // WM_USER + 100
inline constexpr win::UINT kActivityTimer = 1;
inline constexpr win::UINT kSlideTimer = 2;
inline constexpr int kCloseButton = 5001;
// The about box: template 100, the program icon (resource 128), the version line, OK.
inline constexpr win::UINT kAboutTemplateId = 100;
inline constexpr int kVersionLine = 1001;

class CKivNaviDlg {
 public:
  // programFolder: Windows path text without a final backslash; self: this program, started
  // again for each message file.
  CKivNaviDlg(std::u16string programFolder, NaviSettings settings, std::u16string self);
  CKivNaviDlg(const CKivNaviDlg&) = delete;
  CKivNaviDlg& operator=(const CKivNaviDlg&) = delete;

  // Runs the navigator until it is ended; the dialog's result.
  std::intptr_t DoModal();
  win::HWND Window() const { return hwnd_; }

 private:
  win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  void OnInitDialog();
  void OnTrayCallback(win::LPARAM lParam);
  bool OnMenuCommand(win::UINT id);
  void OnTimer();
  win::LRESULT OnKivNaviMsg(win::LPARAM number);
  void OnDestroy();
  void SetTrayIcon(win::UINT icon);

  std::u16string programFolder_;
  NaviSettings settings_;
  std::u16string self_;
  win::HWND hwnd_ = 0;
  win::NOTIFYICONDATA tray_{};
  unsigned count_ = 0;  // link events received
  unsigned seen_ = 0;   // the count at the last tick
  win::UINT naviMsg_ = 0;
  win::UINT zlyMsg_ = 0;
};

class CKivNaviMsgDlg {
 public:
  CKivNaviMsgDlg(std::u16string programFolder, NaviMessage message);
  CKivNaviMsgDlg(const CKivNaviMsgDlg&) = delete;
  CKivNaviMsgDlg& operator=(const CKivNaviMsgDlg&) = delete;
  ~CKivNaviMsgDlg();

  std::intptr_t DoModal();
  win::HWND Window() const { return hwnd_; }
  bool HasButton() const { return button_ != nullptr; }

 private:
  win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  void OnInitDialog();
  void OnTimer();
  void OnPaint();
  void MoveTo(int left, int top);

  std::u16string programFolder_;
  NaviMessage message_;
  win::HWND hwnd_ = 0;
  std::unique_ptr<kiv::app::CKivImgBtn> button_;  // the close button, when BTNBMP names a file
  std::uint32_t background_ = 0;  // bitmap handle
  int left_ = 0;
  int top_ = 0;
  int width_ = 300;
  int height_ = 100;
  int tick_ = 0;
};

// SetLayeredWindowAttributes with the alpha; 0.
int SetAlpha(win::BYTE alpha, win::HWND window);

// The program: navigator mode (no argument), "/close", or a message file. programFolder and self
// as for CKivNaviDlg.
int RunKivNavi(const std::vector<std::u16string>& arguments, const std::u16string& programFolder,
               const std::u16string& self);

}  // namespace kiv::navi
