// The link program's hidden window "NELVO_KIVLINK": its settings (KivLink.ini beside the
// program), the daily purge of its log folder, and the upload relay (KIVLINK_PC).
//
// The link library's side of the program joins here: initialising KivZlynk with the mapped
// settings and opening the ports at dialog start, KIVLINK_ZLYLIB with its forwarding to the
// watcher window (KIVLINK_ZLYMSG), the command-line script, the open timers, KIVLINK_SENDAPP and
// KIVLINK_HCOPY, and closing the ports on WM_CLOSE before the program ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kivlink/link_ports.h"
#include "kivlink/upload_relay.h"
#include "platform/base/types.h"

namespace kiv::link {

inline constexpr char16_t kWindowTitle[] = u"NELVO_KIVLINK";

struct KivLinkSettings {
  std::u16string logPath;        // [LOG] PATH joined to the program folder
  std::int32_t backupDays = 7;   // [LOG] BACKUPDAYS
  std::u16string sourcePath;     // [PC] SRC_PATH joined to the program folder
  std::u16string destinationPath;  // [PC] DST_PATH joined to the program folder
  std::u16string watcherTitle;   // [PC] ZLYMSG_SENDWINDOW
};

// KivLink.ini of the program folder.
KivLinkSettings ReadKivLinkSettings(const std::u16string& programFolder);
// The same keys from another profile.
KivLinkSettings ReadKivLinkSettingsFrom(const std::u16string& profile, const std::u16string& programFolder);

class CKivLinkDlg {
 public:
  // script: the command-line argument (empty in resident mode).
  CKivLinkDlg(std::u16string programFolder, std::u16string script);
  CKivLinkDlg(const CKivLinkDlg&) = delete;
  CKivLinkDlg& operator=(const CKivLinkDlg&) = delete;

  // Creates the window and runs it until it is closed.
  std::intptr_t DoModal();

  void OnInitDialog();
  // KIVLINK_PC: wParam the upload trigger's window, lParam group << 16 | terminal. Relays the
  // terminal's files and closes the trigger with KivDBCmd's code. 0.
  win::LRESULT OnKivRecvfilePc(win::WPARAM wParam, win::LPARAM lParam);

  bool IsCmdLineMode() const { return !script_.empty(); }
  const KivLinkSettings& Settings() const { return settings_; }
  win::HWND Window() const { return hwnd_; }

 private:
  win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

  std::u16string programFolder_;
  std::u16string script_;
  KivLinkSettings settings_;
  win::HWND hwnd_ = 0;
  win::UINT kivlinkPc_ = 0;
  std::unique_ptr<LinkPorts> ports_;  // the link library's side
};

}  // namespace kiv::link
