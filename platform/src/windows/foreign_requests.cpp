// What another process asks of a window through its thread: to be shown or hidden, moved, or
// painted into a picture. These run on the window's own thread, as the window's own calls would.
#include <cstdint>
#include <iterator>
#include <mutex>

#include "messages/thread_queue.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"

namespace kiv::windows {
namespace {

using PrintHandler = std::function<win::LRESULT(win::HWND, win::WPARAM, win::LPARAM)>;

struct Handlers {
  std::mutex lock;
  PrintHandler print;
};
Handlers& handlers() {
  static Handlers* h = new Handlers;
  return *h;
}

win::LRESULT Move(win::HWND hwnd, win::WPARAM wParam, win::LPARAM lParam) {
  static constexpr win::HWND kOrders[] = {win::HWND_TOP, win::HWND_BOTTOM, win::HWND_TOPMOST, win::HWND_NOTOPMOST};
  const win::WORD order = win::HIWORD(wParam);
  if (order >= std::size(kOrders)) return win::FALSE;
  const int x = static_cast<std::int16_t>(win::LOWORD(lParam));
  const int y = static_cast<std::int16_t>(win::HIWORD(lParam));
  return win::SetWindowPos(hwnd, kOrders[order], x, y, 0, 0, win::LOWORD(wParam) | win::SWP_NOSIZE);
}

}  // namespace

void SetPrintRequestHandler(PrintHandler handler) {
  std::lock_guard guard(handlers().lock);
  handlers().print = std::move(handler);
}

namespace {

// The answer to such a request; nothing for any other message.
std::optional<win::LRESULT> AnswerForeignRequest(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                                 win::LPARAM lParam) {
  switch (message) {
    case kiv::messages::kShowFromAnotherProcess: return win::ShowWindow(hwnd, static_cast<int>(wParam));
    case kiv::messages::kMoveFromAnotherProcess: return Move(hwnd, wParam, lParam);
    case kiv::messages::kPrintFromAnotherProcess: {
      PrintHandler print;
      {
        std::lock_guard guard(handlers().lock);
        print = handlers().print;
      }
      return print ? print(hwnd, wParam, lParam) : win::FALSE;
    }
    default: return std::nullopt;
  }
}

// The thread queues hand requests from other processes here first.
[[maybe_unused]] const bool g_answerInstalled = (kiv::messages::SetForeignRequestAnswer(&AnswerForeignRequest), true);

}  // namespace

}  // namespace kiv::windows
