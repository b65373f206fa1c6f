// One process-wide table of kernel-object handles (files, find handles, processes, threads,
// events, mutexes, mappings, registry keys): 32-bit values, never reused while open.
#pragma once

#include <memory>

#include "platform/base/types.h"

namespace kiv::handles {

struct Object {
  virtual ~Object() = default;
};

// A kernel object the wait functions (wait.h) can wait for: process, thread, event, mutex...
// Time-outs run on the process clock (clock.h).
struct Waitable : Object {
  // WAIT_OBJECT_0 once signalled (an auto-reset event is then reset, a mutex owned by the
  // calling thread), WAIT_ABANDONED, WAIT_TIMEOUT, or WAIT_FAILED with the last error set.
  virtual win::DWORD Wait(win::DWORD timeoutMs) = 0;
  // A descriptor that polls readable while the object is signalled, if it has one: a wait for
  // several objects then sleeps in one poll instead of looking at each object in turn.
  virtual int ReadyFd() const { return -1; }
};

win::HANDLE Insert(std::shared_ptr<Object> object);
std::shared_ptr<Object> Find(win::HANDLE h);
// Removes the handle; the object dies with its last user. False for an unknown handle.
bool Erase(win::HANDLE h);

template <class T>
std::shared_ptr<T> Get(win::HANDLE h) {
  return std::dynamic_pointer_cast<T>(Find(h));
}

}  // namespace kiv::handles

namespace win {
// Closes any handle of the table; ERROR_INVALID_HANDLE for an unknown one.
BOOL CloseHandle(HANDLE h);
}  // namespace win
