// Kernel objects a thread can wait for (events, mutexes).
#pragma once

#include "platform/handles.h"
#include "platform/types.h"

namespace kiv::sync {

struct Waitable : kiv::handles::Object {
  // WAIT_OBJECT_0 when the object was acquired or signalled, WAIT_TIMEOUT, or WAIT_FAILED.
  virtual win::DWORD Wait(win::DWORD timeoutMs) = 0;
};

}  // namespace kiv::sync
