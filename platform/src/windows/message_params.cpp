// Pointers in 32-bit message parameters, and which messages may cross processes.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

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

// Every message with a pointer makes a token and its handler reads it back, several times for a
// notification: a table of slots of its own keeps that to a slot taken and given back and a read
// without any lock. A token is odd (handles are multiples of 4) and names its slot and the
// slot's use, so that a token of a pointer that has gone never reads the slot's next one.
// Should the slots run out, tokens come from the handle table as before.
namespace {

constexpr std::uint32_t kSlotsPerChunk = 1024;
constexpr std::uint32_t kChunks = 64;
constexpr std::uint32_t kUseBits = 14;  // bits 17 to 30 of a token; bit 31 stays clear
constexpr std::uint16_t kLastUse = (1u << kUseBits) - 1;
// A token's 16 index bits name every slot, and nothing beyond.
static_assert(kSlotsPerChunk * kChunks == 1u << 16);

struct Slot {
  std::atomic<std::uint32_t> token{0};  // 0: free
  std::atomic<const void*> pointer{nullptr};
  std::uint16_t use = 0;  // of the last token; only the slot's holder touches it
};

// The slots, a chunk at a time as they are first needed; read without a lock (a chunk, once
// there, stays).
constinit std::array<std::atomic<Slot*>, kChunks> g_chunks{};

// Slots given back beyond the threads' reserves, and how many were ever handed out.
struct FreeSlots {
  std::mutex lock;
  std::vector<std::uint32_t> free;
  std::uint32_t used = 0;
};

FreeSlots& freeSlots() {
  static FreeSlots* s = new FreeSlots;  // never destroyed: tokens may be dropped during static teardown
  return *s;
}

// A thread's tokens come and go in nested pairs: the few slots it gave back last serve it again
// without the lock. Plain data, so it stays usable for the whole thread; a flusher made with the
// first slot kept gives the slots back when the thread ends, and closes the reserve.
struct Reserve {
  static constexpr std::size_t kSize = 8;
  std::array<std::uint32_t, kSize> indexes;
  std::size_t count;
  bool flusherMade;
  bool closed;
};
[[gnu::tls_model("initial-exec")]] constinit thread_local Reserve t_reserve{};

void GiveToAll(std::uint32_t index) {
  FreeSlots& s = freeSlots();
  std::lock_guard guard(s.lock);
  s.free.push_back(index);
}

struct ReserveFlusher {
  ~ReserveFlusher() {
    t_reserve.closed = true;
    while (t_reserve.count > 0) GiveToAll(t_reserve.indexes[--t_reserve.count]);
  }
};

[[gnu::noinline]] void MakeFlusher() {
  static thread_local ReserveFlusher flusher;
  (void)&flusher;
  t_reserve.flusherMade = true;
}

// The slot of an index below 2^16; null while its chunk is not there. Inline in each of the
// token's steps (taken, read, given back).
[[gnu::always_inline]] inline Slot* SlotAt(std::uint32_t index) {
  Slot* chunk = g_chunks[index / kSlotsPerChunk].load(std::memory_order_acquire);
  return chunk != nullptr ? &chunk[index % kSlotsPerChunk] : nullptr;
}

// A free slot's index from the shared list or a new one, or none when all are in use.
[[gnu::noinline]] std::optional<std::uint32_t> FreeSlotShared() {
  FreeSlots& s = freeSlots();
  std::lock_guard guard(s.lock);
  if (!s.free.empty()) {
    const std::uint32_t index = s.free.back();
    s.free.pop_back();
    return index;
  }
  if (s.used >= kSlotsPerChunk * kChunks) return std::nullopt;
  const std::uint32_t index = s.used++;
  if (index % kSlotsPerChunk == 0) g_chunks[index / kSlotsPerChunk].store(new Slot[kSlotsPerChunk], std::memory_order_release);
  return index;
}

std::uint32_t TakeSlot(const void* pointer) {
  std::uint32_t index;
  if (t_reserve.count > 0) {
    index = t_reserve.indexes[--t_reserve.count];
  } else {
    const std::optional<std::uint32_t> shared = FreeSlotShared();
    if (!shared) return 0;
    index = *shared;
  }
  Slot* slot = SlotAt(index);
  slot->use = slot->use >= kLastUse ? 1 : static_cast<std::uint16_t>(slot->use + 1);
  const std::uint32_t token = static_cast<std::uint32_t>(slot->use) << 17 | index << 1 | 1u;
  slot->pointer.store(pointer, std::memory_order_relaxed);
  slot->token.store(token, std::memory_order_release);
  return token;
}

void GiveSlot(std::uint32_t token) {
  const std::uint32_t index = (token >> 1) & 0xFFFF;
  SlotAt(index)->token.store(0, std::memory_order_release);
  if (!t_reserve.closed && t_reserve.count < Reserve::kSize) {
    if (!t_reserve.flusherMade) MakeFlusher();
    t_reserve.indexes[t_reserve.count++] = index;
    return;
  }
  GiveToAll(index);
}

const void* ReadSlot(std::uint32_t token) {
  Slot* slot = SlotAt((token >> 1) & 0xFFFF);
  if (slot == nullptr || slot->token.load(std::memory_order_acquire) != token) return nullptr;
  const void* pointer = slot->pointer.load(std::memory_order_acquire);
  // Given back and taken again meanwhile: the token no longer names this pointer.
  return slot->token.load(std::memory_order_acquire) == token ? pointer : nullptr;
}

// Tokens of the handle table, should the slots run out.
[[gnu::noinline]] win::HANDLE InsertHandle(const void* pointer) {
  return kiv::handles::Insert(std::make_shared<PointerObject>(pointer));
}

[[gnu::noinline]] const void* HandlePointer(win::HANDLE token) {
  auto p = kiv::handles::Get<PointerObject>(token);
  return p ? p->pointer : nullptr;
}

}  // namespace

PointerParam::PointerParam(const void* pointer) : token_(TakeSlot(pointer)) {
  if (token_ == 0) token_ = InsertHandle(pointer);
}

PointerParam::~PointerParam() {
  if ((token_ & 1u) != 0) {
    GiveSlot(token_);
  } else {
    kiv::handles::Erase(token_);
  }
}

const void* PointerFromParam(win::LPARAM token) {
  auto h = static_cast<win::HANDLE>(token);
  if (!kiv::msgq::ForeignScope::Allows(h)) return nullptr;
  if ((h & 1u) != 0) return ReadSlot(h);
  return HandlePointer(h);
}

bool CrossesProcesses(win::UINT message) {
  if (message >= win::WM_USER || message == win::WM_COPYDATA) return true;
  return std::binary_search(kIntegerSystemMessages.begin(), kIntegerSystemMessages.end(), message);
}

}  // namespace kiv::messages
