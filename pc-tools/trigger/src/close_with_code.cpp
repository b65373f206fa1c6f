#include "kivtrigger/close_with_code.h"

#include <array>

#include "platform/windows/messages.h"
#include "platform/windows/modal.h"
#include "platform/windows/timers.h"
#include "platform/windows/windows.h"

namespace kiv::trigger {
namespace {

constexpr win::UINT kPeerTimer = 1;

}  // namespace

win::HWND CreateProgramWindow(std::u16string title, kiv::windows::WindowProc proc) {
  kiv::windows::WindowOptions options;
  options.className = u"#32770";
  options.title = std::move(title);
  options.style = win::WS_POPUP | win::WS_CAPTION;
  options.proc = std::move(proc);
  return kiv::windows::Create(options);
}

WaitingWindow::WaitingWindow(std::u16string title) : hwnd_(CreateProgramWindow(std::move(title))) {}

WaitingWindow::~WaitingWindow() {
  if (hwnd_ != 0 && win::IsWindow(hwnd_)) win::DestroyWindow(hwnd_);
}

std::uint32_t WaitingWindow::Wait(win::HWND peer, std::uint32_t peerGoneCode, std::uint32_t checkMs) {
  if (hwnd_ == 0) return peerGoneCode;
  std::uint32_t code = peerGoneCode;
  const win::HWND self = hwnd_;
  kiv::windows::SetProc(self, [&code, self, peer, peerGoneCode](win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                                               win::LPARAM lParam) -> win::LRESULT {
    if (message == win::WM_TIMER && wParam == kPeerTimer && !win::IsWindow(peer)) {
      code = peerGoneCode;
      win::EndDialog(self, 0);
      return 0;
    }
    return win::DefWindowProc(hwnd, message, wParam, lParam);
  });
  win::SetTimer(self, kPeerTimer, checkMs, nullptr);
  // The answer is caught before any window sees it, as the posted WM_CLOSE carries the code.
  kiv::modal::RunModalLoop(self, 0, [&code, self](const win::MSG& msg) {
    if (msg.message != win::WM_CLOSE || msg.hwnd != self) return false;
    code = static_cast<std::uint32_t>(msg.lParam);
    win::EndDialog(self, 0);
    return true;
  });
  hwnd_ = 0;  // the modal loop destroyed it
  return code;
}

bool CloseWithCode(win::HWND window, const char16_t* expectedTitle, std::uint32_t code) {
  std::array<char16_t, 64> title{};
  if (window == 0 || win::GetWindowText(window, title.data(), static_cast<int>(title.size())) <= 0 ||
      std::u16string_view(title.data()) != expectedTitle)
    return false;
  return win::PostMessage(window, win::WM_CLOSE, 0, static_cast<win::LPARAM>(code)) != 0;
}

}  // namespace kiv::trigger
