// Pointers in 32-bit message parameters, and which messages may cross processes.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "base/handle_ranges.h"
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

// Pointer tokens name slots of one table that any thread reads without a lock. A token is
// kFirstPointerToken | generation << 14 | slot << 2: a slot given back and taken again names a
// new generation, so an old token finds nothing. A thread takes its slots from blocks of its
// own; when every block is taken, tokens come from the handle table as before.
constexpr std::size_t kSlotBits = 12;
constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
constexpr std::size_t kBlock = 32;
constexpr win::HANDLE kGenerationMask = ~kiv::handles::kFirstPointerToken >> (kSlotBits + 2);
static_assert(kiv::handles::kFirstPointerToken % (std::size_t{4} << kSlotBits) == 0);

struct Slot {
  std::atomic<win::HANDLE> token{0};  // 0 while free
  std::atomic<const void*> pointer{nullptr};
  std::atomic<win::HANDLE> last{0};  // the slot's last token, for the next generation
};

struct SlotTable {
  std::array<Slot, kSlots> slots;
  std::atomic<std::size_t> nextBlock{0};
  std::mutex lock;
  std::vector<std::uint32_t> returned;  // free slots of threads that ended
};

SlotTable& slotTable() {
  static SlotTable* t = new SlotTable;  // never destroyed: tokens may go during static teardown
  return *t;
}

// The calling thread's free slots; what is left goes back to the table when the thread ends.
struct FreeSlots {
  std::vector<std::uint32_t> free;
  ~FreeSlots() {
    if (free.empty()) return;
    SlotTable& t = slotTable();
    std::lock_guard guard(t.lock);
    t.returned.insert(t.returned.end(), free.begin(), free.end());
  }
  bool Refill() {
    SlotTable& t = slotTable();
    {
      std::lock_guard guard(t.lock);
      const std::size_t take = std::min(kBlock, t.returned.size());
      free.insert(free.end(), t.returned.end() - static_cast<std::ptrdiff_t>(take), t.returned.end());
      t.returned.resize(t.returned.size() - take);
    }
    if (!free.empty()) return true;
    const std::size_t block = t.nextBlock.fetch_add(1, std::memory_order_relaxed);
    if (block >= kSlots / kBlock) return false;
    for (std::size_t i = 0; i < kBlock; ++i) free.push_back(static_cast<std::uint32_t>(block * kBlock + i));
    return true;
  }
};
thread_local FreeSlots t_freeSlots;

bool IsSlotToken(win::HANDLE token) { return token >= kiv::handles::kFirstPointerToken; }
std::size_t SlotOf(win::HANDLE token) { return (token >> 2) & (kSlots - 1); }

win::HANDLE TakeSlot(const void* pointer) {
  FreeSlots& mine = t_freeSlots;
  if (mine.free.empty() && !mine.Refill()) return 0;
  const std::uint32_t index = mine.free.back();
  mine.free.pop_back();
  Slot& slot = slotTable().slots[index];
  const win::HANDLE last = slot.last.load(std::memory_order_relaxed);
  const win::HANDLE generation = ((last >> (kSlotBits + 2)) + 1) & kGenerationMask;
  const win::HANDLE token = kiv::handles::kFirstPointerToken | generation << (kSlotBits + 2) | index << 2;
  slot.last.store(token, std::memory_order_relaxed);
  slot.pointer.store(pointer, std::memory_order_release);  // read with it: the slot was given back
  slot.token.store(token, std::memory_order_release);
  return token;
}

void GiveBack(win::HANDLE token) {
  Slot& slot = slotTable().slots[SlotOf(token)];
  slot.token.store(0, std::memory_order_release);
  t_freeSlots.free.push_back(static_cast<std::uint32_t>(SlotOf(token)));
}

const void* SlotPointer(win::HANDLE token) {
  const Slot& slot = slotTable().slots[SlotOf(token)];
  if (slot.token.load(std::memory_order_acquire) != token) return nullptr;
  const void* pointer = slot.pointer.load(std::memory_order_acquire);
  // Given back meanwhile: the pointer read may be the next one's.
  return slot.token.load(std::memory_order_acquire) == token ? pointer : nullptr;
}

}  // namespace

PointerParam::PointerParam(const void* pointer) : token_(TakeSlot(pointer)) {
  if (token_ == 0) token_ = kiv::handles::Insert(std::make_shared<PointerObject>(pointer));
}

PointerParam::~PointerParam() {
  if (IsSlotToken(token_))
    GiveBack(token_);
  else
    kiv::handles::Erase(token_);
}

const void* PointerFromParam(win::LPARAM token) {
  auto h = static_cast<win::HANDLE>(token);
  if (!kiv::msgq::ForeignScope::Allows(h)) return nullptr;
  if (IsSlotToken(h)) return SlotPointer(h);
  auto p = kiv::handles::Get<PointerObject>(h);
  return p ? p->pointer : nullptr;
}

bool CrossesProcesses(win::UINT message) {
  if (message >= win::WM_USER || message == win::WM_COPYDATA) return true;
  return std::binary_search(kIntegerSystemMessages.begin(), kIntegerSystemMessages.end(), message);
}

}  // namespace kiv::messages
