/*
 * Replaces the global operators new and delete so that freed blocks can be searched for given byte
 * strings while their contents are still there. The state is global, not held in the watch object:
 * the constructor stores the needles, Start turns the search on, and the destructor turns it off
 * and drops them.
 */
#include "freed_memory_watch.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace kiv::testing {
namespace {

std::mutex lock;
std::vector<std::string>* armed = nullptr;  // guarded by lock
std::atomic<bool> watching{false};
std::atomic<int> hits{0};
thread_local bool inside = false;  // the search's own allocations are not searched

void Search(void* block) {
  // The inside test must come before the lock: a free made during the search would otherwise lock
  // the same mutex twice on one thread.
  if (block == nullptr || !watching.load() || inside) return;
  inside = true;
  {
    std::lock_guard guard(lock);
    if (armed != nullptr) {
      // No length reaches this point, so malloc's usable size is searched, which may exceed the
      // size asked for.
      const std::string_view bytes(static_cast<const char*>(block), malloc_usable_size(block));
      for (const std::string& needle : *armed)
        if (!needle.empty() && bytes.find(needle) != std::string_view::npos) {
          // A block counts once, however many needles it holds.
          ++hits;
          break;
        }
    }
  }
  inside = false;
}

void* Allocate(std::size_t size) {
  // malloc(0) may return null, which operator new must not.
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

void Free(void* block) {
  Search(block);
  std::free(block);
}

}  // namespace

FreedMemoryWatch::FreedMemoryWatch(std::vector<std::string> needles) {
  auto* copy = new std::vector<std::string>(std::move(needles));
  std::lock_guard guard(lock);
  armed = copy;
  hits = 0;
}

void FreedMemoryWatch::Start() { watching = true; }

FreedMemoryWatch::~FreedMemoryWatch() {
  std::vector<std::string>* old = nullptr;
  {
    std::lock_guard guard(lock);
    watching = false;
    old = armed;
    armed = nullptr;
  }
  inside = true;
  delete old;
  inside = false;
}

int FreedMemoryWatch::Hits() const { return hits.load(); }

}  // namespace kiv::testing

void* operator new(std::size_t size) { return kiv::testing::Allocate(size); }
void* operator new[](std::size_t size) { return kiv::testing::Allocate(size); }
void operator delete(void* block) noexcept { kiv::testing::Free(block); }
void operator delete[](void* block) noexcept { kiv::testing::Free(block); }
void operator delete(void* block, std::size_t) noexcept { kiv::testing::Free(block); }
void operator delete[](void* block, std::size_t) noexcept { kiv::testing::Free(block); }
