// Pointers in 32-bit message parameters, and which messages may cross processes.
#include <algorithm>
#include <array>

#include "platform/base/handles.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"
#include "windows/thread_queue.h"

namespace kiv::messages {
namespace {

struct PointerObject : kiv::handles::Object {
  explicit PointerObject(const void* p) : pointer(p) {}
  const void* pointer;
};

// System messages below WM_USER whose parameters are plain numbers. Every other system message
// either carries a pointer or is not used between programs.
constexpr std::array<win::UINT, 21> kIntegerSystemMessages{
    win::WM_NULL,      win::WM_SIZE,       win::WM_ACTIVATE,      win::WM_ENABLE,        win::WM_CLOSE,
    win::WM_QUIT,      win::WM_SHOWWINDOW, win::WM_WININICHANGE,  win::WM_KEYDOWN,       win::WM_KEYUP,
    win::WM_CHAR,      win::WM_SYSKEYDOWN, win::WM_SYSKEYUP,      win::WM_COMMAND,       win::WM_SYSCOMMAND,
    win::WM_TIMER,     win::WM_POWERBROADCAST, win::WM_HOTKEY,    kiv::windows::kShowFromAnotherProcess,
    kiv::windows::kMoveFromAnotherProcess, kiv::windows::kPrintFromAnotherProcess,
};

constexpr bool sorted() {
  for (std::size_t i = 1; i < kIntegerSystemMessages.size(); ++i)
    if (kIntegerSystemMessages[i - 1] >= kIntegerSystemMessages[i]) return false;
  return true;
}
static_assert(sorted(), "kIntegerSystemMessages must stay sorted for the binary search");

}  // namespace

PointerParam::PointerParam(const void* pointer)
    : token_(kiv::handles::Insert(std::make_shared<PointerObject>(pointer))) {}

PointerParam::~PointerParam() { kiv::handles::Erase(token_); }

const void* PointerFromParam(win::LPARAM token) {
  auto h = static_cast<win::HANDLE>(token);
  if (!kiv::msgq::ForeignScope::Allows(h)) return nullptr;
  auto p = kiv::handles::Get<PointerObject>(h);
  return p ? p->pointer : nullptr;
}

bool CrossesProcesses(win::UINT message) {
  if (message >= win::WM_USER || message == win::WM_COPYDATA) return true;
  return std::binary_search(kIntegerSystemMessages.begin(), kIntegerSystemMessages.end(), message);
}

}  // namespace kiv::messages
