// "Close with code", the way the upload chain's programs answer each other: a program that waits
// keeps a hidden window open, and the answering program posts WM_CLOSE to it with wParam 0 and
// the result in lParam, which becomes the waiting program's exit code.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/types.h"
#include "platform/windows/windows.h"

namespace kiv::trigger {

// Titles of the chain's windows.
inline constexpr char16_t kKivDBTitle[] = u"NELVO_KIVDB";
inline constexpr char16_t kKivDBCmdTitle[] = u"NELVO_KIVDBCMD";
inline constexpr char16_t kKivLinkTitle[] = u"NELVO_KIVLINK";
inline constexpr char16_t kKivFLinkTitle[] = u"NELVO_KIVFLINK";

// The hidden dialog window of a companion program, titled as given (these programs show no
// window: others find them by the title).
win::HWND CreateProgramWindow(std::u16string title, kiv::windows::WindowProc proc = {});

// The hidden window of a waiting program.
class WaitingWindow {
 public:
  explicit WaitingWindow(std::u16string title);
  ~WaitingWindow();
  WaitingWindow(const WaitingWindow&) = delete;
  WaitingWindow& operator=(const WaitingWindow&) = delete;

  // The window, titled as given; 0 when it cannot be made.
  win::HWND Handle() const { return hwnd_; }

  // Runs the window until its answer comes: the lParam of a WM_CLOSE posted to it. A waiting
  // program never waits for a peer that is gone: when `peer` is no window any more (looked at
  // every checkMs), the wait ends with peerGoneCode.
  std::uint32_t Wait(win::HWND peer, std::uint32_t peerGoneCode, std::uint32_t checkMs = 500);

 private:
  win::HWND hwnd_ = 0;
};

// Answers a waiting program: posts WM_CLOSE with the code to `window`, but only when it is a
// window titled `expectedTitle` (a message may name any window; only the chain's waiting
// program is closed). False when it is not, or the post failed.
bool CloseWithCode(win::HWND window, const char16_t* expectedTitle, std::uint32_t code);

}  // namespace kiv::trigger
