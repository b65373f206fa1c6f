#include "platform/named/events.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>

#include "named/named_presence.h"
#include "platform/clock/clock.h"
#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/base/unique_fd.h"
#include "platform/clock/wait.h"
#include "machine/run_paths.h"

namespace {

using win::DWORD;

constexpr std::uint32_t kMagic = 0x4B455654;  // "KEVT"
// Waiting threads per event across all processes; more wait with WAIT_FAILED.
constexpr size_t kMaxWaiters = 64;
// A waiter looks at the clock again at least this often (host ms), which also covers a wake
// lost to a process that died while changing the state.
constexpr int kWaitSliceMs = 50;
// On a virtual clock a waiter sleeps in clock waits of this many clock ms, so that time can
// move on while it waits; a set is then seen at the next step.
constexpr std::uint64_t kVirtualStepMs = 1;

struct Waiter {
  std::int32_t pid;       // 0: free entry
  std::uint32_t released;  // set by SetEvent: this waiter is satisfied
  std::uint64_t ticket;    // arrival order, so auto-reset sets go to the longest waiter
};

// The event as it lies in memory, private or shared between processes.
struct EventBlock {
  std::uint32_t magic;
  std::uint32_t manualReset;
  pthread_mutex_t mutex;  // robust: a process that dies inside does not block the others
  std::uint32_t signaled;
  std::atomic<std::uint32_t> wakeSeq;  // futex word: bumped on every set
  std::uint64_t nextTicket;
  std::array<Waiter, kMaxWaiters> waiters;
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

void initBlock(EventBlock* b, bool shared, bool manualReset, bool signaled) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, shared ? PTHREAD_PROCESS_SHARED : PTHREAD_PROCESS_PRIVATE);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&b->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  b->manualReset = manualReset ? 1 : 0;
  b->signaled = signaled ? 1 : 0;
  b->wakeSeq.store(0);
  b->nextTicket = 1;
  for (auto& w : b->waiters) w = Waiter{0, 0, 0};
  b->magic = kMagic;
}

class BlockLock {
 public:
  explicit BlockLock(EventBlock* b) : b_(b) {
    if (pthread_mutex_lock(&b_->mutex) == EOWNERDEAD) pthread_mutex_consistent(&b_->mutex);
  }
  ~BlockLock() { pthread_mutex_unlock(&b_->mutex); }
  BlockLock(const BlockLock&) = delete;
  BlockLock& operator=(const BlockLock&) = delete;

 private:
  EventBlock* b_;
};

bool processAlive(std::int32_t pid) { return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM; }

void futexWait(std::atomic<std::uint32_t>* word, std::uint32_t seen, int ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word), FUTEX_WAIT, seen, &ts, nullptr, 0);
}

// Sleeps until a set may have happened (the word moved from seen) or towards the deadline.
// The futex serves sets from any process; a virtual clock needs clock waits instead, as
// only a thread in a clock wait lets its time move.
void sleepForSet(std::atomic<std::uint32_t>* word, std::uint32_t seen, std::uint64_t deadline) {
  if (kiv::clock::CurrentMode() == kiv::clock::Mode::Virtual) {
    kiv::clock::Poll(nullptr, 0, std::min(deadline, kiv::clock::DeadlineAfter(kVirtualStepMs)));
    return;
  }
  int slice = kiv::clock::RealSliceMs(deadline);
  futexWait(word, seen, slice < 0 || slice > kWaitSliceMs ? kWaitSliceMs : slice);
}

void futexWakeAll(std::atomic<std::uint32_t>* word) {
  ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// The memory of one event: a shared mapping for named events, the heap otherwise.
struct EventState {
  EventBlock* block = nullptr;
  std::unique_ptr<EventBlock> privateBlock;
  std::string shmName;
  std::unique_ptr<kiv::named::Presence> presence;  // after the mapping: leaves after unmapping

  ~EventState() {
    if (!privateBlock && block) ::munmap(block, sizeof(EventBlock));
  }

  void Set() {
    BlockLock lock(block);
    if (block->manualReset) {
      block->signaled = 1;
      for (auto& w : block->waiters)
        if (w.pid != 0) w.released = 1;
    } else {
      Waiter* first = nullptr;
      for (auto& w : block->waiters) {
        if (w.pid == 0 || w.released) continue;
        if (!processAlive(w.pid)) {
          w = Waiter{0, 0, 0};
          continue;
        }
        if (!first || w.ticket < first->ticket) first = &w;
      }
      if (first)
        first->released = 1;
      else
        block->signaled = 1;
    }
    block->wakeSeq.fetch_add(1);
    futexWakeAll(&block->wakeSeq);
  }

  void Reset() {
    BlockLock lock(block);
    block->signaled = 0;
  }

  DWORD Wait(DWORD timeoutMs) {
    const std::uint64_t deadline = kiv::clock::DeadlineAfterTimeout(timeoutMs);
    size_t slot = kMaxWaiters;
    std::uint64_t ticket = 0;
    {
      BlockLock lock(block);
      if (block->signaled) {
        if (!block->manualReset) block->signaled = 0;
        return win::WAIT_OBJECT_0;
      }
      if (timeoutMs == 0) return win::WAIT_TIMEOUT;
      for (size_t i = 0; i < kMaxWaiters && slot == kMaxWaiters; ++i) {
        Waiter& w = block->waiters[i];
        if (w.pid != 0 && !processAlive(w.pid)) w = Waiter{0, 0, 0};
        if (w.pid == 0) slot = i;
      }
      if (slot == kMaxWaiters) {
        win::SetLastError(win::ERROR_NOT_ENOUGH_MEMORY);
        return win::WAIT_FAILED;
      }
      ticket = block->nextTicket++;
      block->waiters[slot] = Waiter{static_cast<std::int32_t>(::getpid()), 0, ticket};
    }
    for (;;) {
      std::uint32_t seen = block->wakeSeq.load();
      {
        BlockLock lock(block);
        Waiter& w = block->waiters[slot];
        bool mine = w.ticket == ticket;
        if (!mine || w.released || kiv::clock::NowMs() >= deadline) {
          bool satisfied = !mine || w.released;
          if (mine) w = Waiter{0, 0, 0};
          return satisfied ? win::WAIT_OBJECT_0 : win::WAIT_TIMEOUT;
        }
      }
      sleepForSet(&block->wakeSeq, seen, deadline);
    }
  }
};

struct EventHandle : kiv::handles::Waitable {
  explicit EventHandle(std::shared_ptr<EventState> s) : state(std::move(s)) {}
  DWORD Wait(DWORD timeoutMs) override { return state->Wait(timeoutMs); }
  std::shared_ptr<EventState> state;
};

// Maps (creating when first) the shared block of a named event; runs under the name's guard.
bool attachShared(EventState& state, bool created, bool manualReset, bool initialState) {
  int flags = O_RDWR | O_CLOEXEC | (created ? O_CREAT | O_TRUNC : 0);
  if (created) ::shm_unlink(state.shmName.c_str());  // left by a process that died holding it
  kiv::UniqueFd fd(::shm_open(state.shmName.c_str(), flags, 0600));
  if (!fd || (created && ::ftruncate(fd.get(), sizeof(EventBlock)) != 0)) {
    win::SetLastError(win::ErrorFromErrno(errno));
    return false;
  }
  void* p = ::mmap(nullptr, sizeof(EventBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (p == MAP_FAILED) {
    win::SetLastError(win::ErrorFromErrno(errno));
    return false;
  }
  state.block = static_cast<EventBlock*>(p);
  if (created)
    initBlock(state.block, true, manualReset, initialState);
  else if (state.block->magic != kMagic) {
    win::SetLastError(win::ERROR_INVALID_HANDLE);
    return false;
  }
  return true;
}

std::shared_ptr<EventState> joinNamed(std::u16string_view name, kiv::named::OpenMode mode, bool manualReset,
                                      bool initialState, bool* existed, DWORD* error) {
  static auto* table = new kiv::named::NamedTable<EventState>("event");
  const std::string shmName = kiv::named::SharedMemoryName("event", name);
  return table->Join(
      name, mode,
      [&](EventState& s, bool first, const std::filesystem::path&) {
        s.shmName = shmName;
        return attachShared(s, first, manualReset, initialState);
      },
      [shmName] { ::shm_unlink(shmName.c_str()); }, existed, error);
}

std::shared_ptr<EventState> stateOf(win::HANDLE h) {
  auto e = kiv::handles::Get<EventHandle>(h);
  if (!e) win::SetLastError(win::ERROR_INVALID_HANDLE);
  return e ? e->state : nullptr;
}

}  // namespace

namespace win {

HANDLE CreateEvent(const void*, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  return kiv::named::CreateHandle<EventHandle>(
      name,
      [&](auto mode, bool* existed, DWORD* error) {
        return joinNamed(name, mode, manualReset, initialState, existed, error);
      },
      [&] {
        auto state = std::make_shared<EventState>();
        state->privateBlock = std::make_unique<EventBlock>();
        state->block = state->privateBlock.get();
        initBlock(state->block, false, manualReset, initialState);
        return state;
      },
      [](EventState&, bool) {});
}

HANDLE OpenEvent(DWORD, BOOL, LPCWSTR name) {
  return kiv::named::OpenHandle<EventHandle>(
      name, [name](auto mode, bool* existed, DWORD* error) { return joinNamed(name, mode, false, false, existed, error); });
}

BOOL SetEvent(HANDLE event) {
  auto state = stateOf(event);
  if (!state) return FALSE;
  state->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto state = stateOf(event);
  if (!state) return FALSE;
  state->Reset();
  return TRUE;
}

}  // namespace win
