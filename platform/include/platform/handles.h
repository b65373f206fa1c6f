// One process-wide table of kernel-object handles (files, find handles, processes, threads,
// events, mutexes, mappings, registry keys): 32-bit values, never reused while open.
#pragma once

#include <memory>

#include "platform/types.h"

namespace kiv::handles {

struct Object {
  virtual ~Object() = default;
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
