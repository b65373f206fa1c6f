// Messages between processes of one machine: Unix stream sockets in the run directory, one
// listening socket per process with windows, peers checked to be of our own user.
//
// A frame is a type and a body length (both 32-bit little-endian) and the body. A sender keeps
// one connection per target process and thread; its posts are acknowledged by the target's
// listener thread, its sends answered by the target window's thread on the same connection,
// each answer tagged with the request's id so that a late one can be recognised and dropped.
#pragma once

#include <cstdint>

#include "platform/base/types.h"
#include "messages/thread_queue.h"

namespace kiv::crossprocess {

// Takes the listening socket and serves it on a thread of its own until the process ends or
// the next StartListener, which ends the previous listener (its machine was left). False, with
// the socket closed, when the process has no descriptors left for the listener.
bool StartListener(int listenFd);

// From the calling thread to the window of another process. The error is 0 on success.
win::DWORD Post(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

struct SendOutcome {
  bool ok = false;
  win::LRESULT result = 0;
  win::DWORD error = 0;
};
SendOutcome Send(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam,
                 const kiv::messages::CopyData* copyData, win::UINT flags, std::uint64_t deadline);

// The largest WM_COPYDATA payload that crosses processes.
inline constexpr std::uint32_t kMaxCopyDataBytes = 1024 * 1024;

}  // namespace kiv::crossprocess
