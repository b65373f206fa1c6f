#include "platform/base/handles.h"

#include <mutex>
#include <unordered_map>

#include "platform/base/lasterror.h"

namespace kiv::handles {
namespace {

struct Table {
  std::mutex mutex;
  std::unordered_map<win::HANDLE, std::shared_ptr<Object>> objects;
  // Handles are multiples of 4 as on Windows; starting high keeps them apart from small
  // integers that tests or callers might confuse with handles.
  win::HANDLE next = 0x1000;
};

Table& table() {
  static Table* t = new Table;  // never destroyed: handles may be closed during static teardown
  return *t;
}

}  // namespace

win::HANDLE Insert(std::shared_ptr<Object> object) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  win::HANDLE h;
  do {
    h = t.next;
    t.next += 4;
    if (t.next >= 0xFFFFFFF0u) t.next = 0x1000;
  } while (t.objects.count(h) != 0);
  t.objects.emplace(h, std::move(object));
  return h;
}

std::shared_ptr<Object> Find(win::HANDLE h) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.objects.find(h);
  return it == t.objects.end() ? nullptr : it->second;
}

bool Erase(win::HANDLE h) {
  std::shared_ptr<Object> dying;  // destroyed outside the lock: its destructor may use the table
  Table& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.objects.find(h);
  if (it == t.objects.end()) return false;
  dying = std::move(it->second);
  t.objects.erase(it);
  return true;
}

}  // namespace kiv::handles

namespace win {

BOOL CloseHandle(HANDLE h) {
  if (!kiv::handles::Erase(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // namespace win
