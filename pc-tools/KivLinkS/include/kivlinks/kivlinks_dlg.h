// The server-mode link program's dialog: it keeps the link library initialised and every port of
// its interface open, so that terminals start their own transfers; each port whose terminal has
// finished is closed and opened again (one-shot mode: the program ends instead). Every link
// notification goes on to a watcher window (the tray navigator by default).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "kivlink/kivlink_dlg.h"
#include "kivlink/link_settings.h"
#include "kivlinks/port_states.h"
#include "platform/base/types.h"

namespace kiv::links {

// Command ids of the dialog's buttons; the chained steps are posted as these commands.
inline constexpr win::WORD kIdInit = 1000;
inline constexpr win::WORD kIdDeinit = 1001;
inline constexpr win::WORD kIdOpenAll = 1002;
inline constexpr win::WORD kIdCloseAll = 1003;
inline constexpr win::WORD kIdIni = 1005;
inline constexpr win::WORD kIdWmClose = 1006;
inline constexpr int kIdCommandPane = 1007;
inline constexpr int kIdNotificationPane = 1008;
inline constexpr int kIdStatePane = 1009;

// The port numbers run from 1 to 254 and the library reports library-wide events on port 0.
inline constexpr int kPortSlots = 255;

struct KivLinkSOptions {
  std::u16string programFolder;  // without a final backslash
  std::u16string profile;        // full path of the profile
  std::u16string title = u"NELVO_KIVLINK_S";
  bool debug = false;
  bool oneShot = false;
};

// [APP] and [MODE] of the profile.
KivLinkSOptions ReadKivLinkSOptions(const std::u16string& programFolder, const std::u16string& profile);

class CKivLinkSDlg {
 public:
  explicit CKivLinkSDlg(KivLinkSOptions options);
  CKivLinkSDlg(const CKivLinkSDlg&) = delete;
  CKivLinkSDlg& operator=(const CKivLinkSDlg&) = delete;

  // Creates the window and runs it until it ends; the dialog's result.
  std::intptr_t DoModal();

  std::uint8_t State(int port) const { return states_[static_cast<std::size_t>(port)]; }
  int PortCount() const { return settings_.portCount; }
  const std::u16string& CommandPane() const { return panes_[0]; }
  const std::u16string& NotificationPane() const { return panes_[1]; }

 private:
  win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  void OnInitDialog();
  void OnCommand(win::WORD id);
  void OnBtnInit();
  void OnBtnDeinit();
  void OpenAll();
  void CloseAll();
  void DlgZLYOpen(int port);
  void DlgZLYClose(int port);
  void OnClose();
  void ContinueClosing();
  void PostDeinitOnce();
  void OnZlyLib(std::uint32_t event, int port);
  void TraceNotification(std::uint32_t event, int port);
  void React(Reaction reaction, int port);
  void FinishIfClosing();
  bool IsAllClose();
  void SetAll(std::uint8_t state);
  void SetState(int port, std::uint8_t state) { states_[static_cast<std::size_t>(port)] = state; }
  void Post(win::WORD id);
  void Append(int pane, const std::u16string& text);
  void ShowStates();

  KivLinkSOptions options_;
  kiv::link::KivLinkSettings paths_;
  kiv::link::LinkLibrarySettings settings_;
  win::HWND hwnd_ = 0;
  win::UINT zlyLib_ = 0;
  win::UINT zlyMsg_ = 0;
  bool reopen_ = true;
  bool closing_ = false;
  bool deinitPosted_ = false;  // once per close: every DeInit notification would end the dialog
  std::array<std::uint8_t, kPortSlots> states_{};
  std::array<std::uint8_t, kPortSlots> previous_{};
  std::array<std::u16string, 3> panes_;
  std::array<win::HWND, 3> paneWindows_{};
};

// The program: [APP] EXIT, the single-instance mutex and its warning, the dialog. The exit code.
int RunKivLinkS(const std::u16string& commandLine);

}  // namespace kiv::links
