// Posts and sends to windows: a window of this process goes through its thread's queue (or is
// called straight on its own thread), a window of another process through the cross-process
// transport; HWND_BROADCAST reaches every top-level window of the machine.
#include "windows/window_messages.h"

#include <memory>
#include <optional>

#include "crossprocess/msg_transport.h"
#include "messages/thread_queue.h"
#include "platform/base/lasterror.h"
#include "platform/clock/clock.h"
#include "platform/process/thread.h"
#include "platform/windows/messages.h"
#include "wintable/window_registry.h"
#include "wintable/window_table.h"

namespace {

using namespace win;
using kiv::messages::ThreadQueue;

struct Outcome {
  bool ok = false;
  LRESULT result = 0;
  DWORD error = 0;
};

DWORD messageTime() { return GetTickCount(); }

// A copy of WM_COPYDATA's data, so that the receiver never reads the sender's memory after a
// time-out has let the sender go on.
bool copyDataOf(UINT message, LPARAM lParam, std::optional<kiv::messages::CopyData>& out) {
  if (message != WM_COPYDATA) return true;
  auto* cds = kiv::messages::ParamAs<const COPYDATASTRUCT>(lParam);
  if (!cds || (cds->cbData && !cds->lpData)) return false;
  kiv::messages::CopyData data;
  data.value = cds->dwData;
  auto* bytes = static_cast<const std::uint8_t*>(cds->lpData);
  data.bytes.assign(bytes, bytes + cds->cbData);
  out = std::move(data);
  return true;
}

Outcome sendToThread(const std::shared_ptr<ThreadQueue>& target, HWND hwnd, UINT message, WPARAM wParam,
                     LPARAM lParam, UINT flags, std::uint64_t deadline) {
  if ((flags & SMTO_ABORTIFHUNG) && target->IsHung()) return {false, 0, ERROR_TIMEOUT};
  auto sent = std::make_shared<kiv::messages::SentMessage>();
  sent->hwnd = hwnd;
  sent->message = message;
  sent->wParam = wParam;
  sent->lParam = lParam;
  if (!copyDataOf(message, lParam, sent->copyData)) return {false, 0, ERROR_INVALID_PARAMETER};
  // The sender waits for the reply in its own queue.
  const std::shared_ptr<ThreadQueue> own = kiv::messages::CurrentQueueShared();
  if (!own) return {false, 0, GetLastError()};
  auto reply = std::make_shared<kiv::messages::ReplyWait>();
  std::weak_ptr<ThreadQueue> sender = own;
  sent->complete = [reply, sender](LRESULT result, DWORD error) {
    auto q = sender.lock();
    if (!q) return;
    kiv::MutexLock guard(q->mutex);
    if (reply->abandoned) return;
    reply->done = true;
    reply->result = result;
    reply->error = error;
    q->WakeLocked();
  };
  if (!target->Send(sent)) return {false, 0, ERROR_INVALID_WINDOW_HANDLE};
  if (!own->WaitForReply(*reply, deadline, flags, nullptr)) return {false, 0, ERROR_TIMEOUT};
  if (reply->error) return {false, 0, reply->error};
  return {true, reply->result, 0};
}

// Sends to any window: a window of the calling thread is a call of its procedure.
Outcome sendOne(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, std::uint64_t deadline) {
  if (auto w = kiv::wintable::Find(hwnd)) {
    if (w->tid == GetCurrentThreadId()) {
      kiv::messages::ForeignScope scope(false, 0);
      return {true, kiv::messages::CallWindow(hwnd, message, wParam, lParam), 0};
    }
    auto target = w->queue.lock();
    if (!target) return {false, 0, ERROR_INVALID_WINDOW_HANDLE};
    return sendToThread(target, hwnd, message, wParam, lParam, flags, deadline);
  }
  const UINT slot = kiv::wintable::SlotOf(hwnd);
  if (hwnd == 0 || kiv::wintable::IsOwn(hwnd) || slot == 0 || slot > kiv::wintable::kMaxSlot)
    return {false, 0, ERROR_INVALID_WINDOW_HANDLE};
  if (!kiv::messages::CrossesProcesses(message)) return {false, 0, ERROR_INVALID_PARAMETER};
  std::optional<kiv::messages::CopyData> data;
  if (!copyDataOf(message, lParam, data)) return {false, 0, ERROR_INVALID_PARAMETER};
  auto sent = kiv::crossprocess::Send(hwnd, message, wParam, lParam, data ? &*data : nullptr, flags, deadline);
  return {sent.ok, sent.result, sent.error};
}

DWORD postOne(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (auto w = kiv::wintable::Find(hwnd)) {
    auto q = w->queue.lock();
    return q && q->Post(MSG{hwnd, message, wParam, lParam, messageTime(), {}}) ? 0 : ERROR_INVALID_WINDOW_HANDLE;
  }
  const UINT slot = kiv::wintable::SlotOf(hwnd);
  if (kiv::wintable::IsOwn(hwnd) || slot == 0 || slot > kiv::wintable::kMaxSlot) return ERROR_INVALID_WINDOW_HANDLE;
  if (!kiv::messages::CrossesProcesses(message)) return ERROR_INVALID_PARAMETER;
  return kiv::crossprocess::Post(hwnd, message, wParam, lParam);
}


}  // namespace

namespace kiv::windows {

bool PostToWindow(HWND hwnd, std::span<MSG> messages) {
  const DWORD time = messageTime();
  for (MSG& msg : messages) {
    msg.hwnd = hwnd;
    msg.time = time;
  }
  if (auto w = kiv::wintable::Find(hwnd)) {
    auto q = w->queue.lock();
    return q && q->PostAll(messages);
  }
  for (const MSG& msg : messages)
    if (postOne(hwnd, msg.message, msg.wParam, msg.lParam) != 0) return false;
  return true;
}

}  // namespace kiv::windows

namespace win {

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return FALSE;
  }
  if (hwnd == 0) return PostThreadMessage(GetCurrentThreadId(), message, wParam, lParam);
  if (hwnd == HWND_BROADCAST) {
    for (const auto& t : kiv::wintable::AllTopLevel()) postOne(t.hwnd, message, wParam, lParam);
    return TRUE;
  }
  if (DWORD error = postOne(hwnd, message, wParam, lParam)) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    for (const auto& t : kiv::wintable::AllTopLevel()) sendOne(t.hwnd, message, wParam, lParam, 0, kiv::clock::kNever);
    return 0;
  }
  Outcome o = sendOne(hwnd, message, wParam, lParam, 0, kiv::clock::kNever);
  if (!o.ok) SetLastError(o.error);
  return o.result;
}

LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                           DWORD* result) {
  if (hwnd == HWND_BROADCAST) {
    for (const auto& t : kiv::wintable::AllTopLevel())
      sendOne(t.hwnd, message, wParam, lParam, flags, kiv::clock::DeadlineAfterTimeout(timeoutMs));
    if (result) *result = 0;
    return TRUE;
  }
  Outcome o = sendOne(hwnd, message, wParam, lParam, flags, kiv::clock::DeadlineAfterTimeout(timeoutMs));
  if (!o.ok) {
    SetLastError(o.error);
    return 0;
  }
  if (result) *result = static_cast<DWORD>(o.result);
  return TRUE;
}

}  // namespace win
