// The link program's side of the link library: initialising KivZlynk, opening and closing its
// ports, acting on its notifications in resident and command-line mode, and carrying out the
// add-in services' link command files (KIVLINK_SENDAPP) and screen copies (KIVLINK_HCOPY).
// Everything runs on the dialog's thread; the library's notifications arrive there as posted
// messages.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "kivlink/link_settings.h"
#include "platform/base/types.h"

namespace kiv::link {

// Port states.
enum class PortState : int {
  Idle = 0,
  Open = 1,           // opening or open
  CloseAndEnd = 2,    // closing; the program ends when every port is closed
  Script = 3,         // the script runs (command-line mode)
  CloseAndReopen = 4  // closing; reopened (resident) or, in command-line mode, the program ends
};

// Message numbers (KivMsgDM.ini) of the boxes and of the replies to KIVLINK_SENDAPP.
inline constexpr std::int32_t kMsgOpenError = 7001;
inline constexpr std::int32_t kMsgCommandError = 7002;
inline constexpr std::int32_t kMsgScriptEnded = 7003;
inline constexpr std::int32_t kMsgStillOpening = 7004;
inline constexpr std::int32_t kMsgCaption = 7007;

class LinkPorts {
 public:
  // script: the command-line argument, empty in resident mode. watcherTitle: the window that
  // gets every notification again (KIVLINK_ZLYMSG).
  LinkPorts(win::HWND dialog, std::u16string programFolder, std::u16string script, std::u16string watcherTitle);
  LinkPorts(const LinkPorts&) = delete;
  LinkPorts& operator=(const LinkPorts&) = delete;

  // Reads the settings, initialises the library and opens every port. False when ZLYInit
  // failed: the program ends without a box.
  bool Start();

  // The window messages of the link side; Handles() tells which they are.
  bool Handles(win::UINT message) const;
  win::LRESULT OnMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

  bool IsCmdLineMode() const { return !script_.empty(); }
  PortState State(int port) const { return states_[static_cast<std::size_t>(port)]; }

 private:
  void OnLinkEvent(std::uint32_t event, int port);
  void OnTimer(win::UINT id);
  void OnClose();
  std::int32_t OnSendApp(win::WPARAM number);
  // KIVLINK_HCOPY: the terminal's screen on the clipboard.
  std::int32_t OnHardCopy();

  void OpenAllComPorts();
  void OpenComPort(int port);
  void CloseComPort(int port, PortState after);
  void CloseAllComPorts(PortState after);
  void ExitModule();
  bool IsComPortOpen() const;
  bool ExecZlyScript(const std::u16string& argument);
  bool SetWorkingScript(int port);
  bool IsTcp() const;
  // The terminal or the PC ended the port's session (the status record tells the PC's end).
  bool SessionEnded(std::uint32_t event, int port);
  void Box(std::int32_t message, win::UINT icon);
  void SetState(int port, PortState state) { states_[static_cast<std::size_t>(port)] = state; }

  // KIVLINK_SENDAPP: waits on the thread's messages for a port with a terminal, then for the
  // end of the command file's script on it.
  int WaitForTerminal();
  std::int32_t RunOnTerminal(int port, const std::u16string& scriptName);
  // The script (code-page bytes) on the first terminal that comes: 0 or a message number.
  std::int32_t RunScript(const std::string& script);
  bool PumpUntil(const bool& done);

  win::HWND dialog_;
  std::u16string programFolder_;
  std::u16string script_;
  std::u16string watcherTitle_;
  LinkLibrarySettings settings_;
  std::array<PortState, kMaxPorts + 1> states_{};
  // A terminal is on the port (from its ZLY_OPEN_END until its session ends).
  std::array<bool, kMaxPorts + 1> connected_{};
  std::array<bool, kMaxPorts + 1> scriptSet_{};
  win::UINT zlyLib_ = 0;
  win::UINT zlyMsg_ = 0;
  win::UINT sendApp_ = 0;
  win::UINT hardCopy_ = 0;
  bool ended_ = false;
  // The first error box of the run: the program's exit code, so that a caller of a
  // command-line run sees the failure (0 when none came).
  std::int32_t failure_ = 0;

  // The command file being carried out (KIVLINK_SENDAPP).
  struct Request {
    int port = 0;
    bool done = false;
    std::int32_t result = 0;
  };
  Request* request_ = nullptr;
  bool waitExpired_ = false;
  bool waitingForTerminal_ = false;
};

}  // namespace kiv::link
