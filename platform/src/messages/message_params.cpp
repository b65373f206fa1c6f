// Pointers in 32-bit message parameters, and which messages may cross processes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/base/handles.h"
#include "platform/base/locking.h"
#include "platform/messages/message_queue.h"
#include "messages/thread_queue.h"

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
    win::WM_TIMER,     win::WM_POWERBROADCAST, win::WM_HOTKEY,    kiv::messages::kShowFromAnotherProcess,
    kiv::messages::kMoveFromAnotherProcess, kiv::messages::kPrintFromAnotherProcess,
};

constexpr bool sorted() {
  for (std::size_t i = 1; i < kIntegerSystemMessages.size(); ++i)
    if (kIntegerSystemMessages[i - 1] >= kIntegerSystemMessages[i]) return false;
  return true;
}
static_assert(sorted(), "kIntegerSystemMessages must stay sorted for the binary search");

}  // namespace

// Every message with a pointer makes a token and its handler reads it back: a slot table under
// one lock. A token is odd (handles are multiples of 4) and names its slot and the slot's use,
// so that a token of a pointer that has gone never reads the slot's next one. Should the slots
// run out, tokens come from the handle table.
namespace {

constexpr std::uint32_t kSlots = 1u << 16;  // a token's 16 index bits
constexpr std::uint32_t kUseBits = 14;      // bits 17 to 30 of a token; bit 31 stays clear
constexpr std::uint16_t kLastUse = (1u << kUseBits) - 1;

struct Slot {
  std::uint32_t token = 0;  // 0: free
  const void* pointer = nullptr;
  std::uint16_t use = 0;  // of the last token
};

class SlotTable {
 public:
  // A token for the pointer, or 0 when every slot is in use.
  std::uint32_t Take(const void* pointer) KIV_EXCLUDES(lock_) {
    kiv::MutexLock guard(lock_);
    std::uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else if (slots_.size() < kSlots) {
      index = static_cast<std::uint32_t>(slots_.size());
      slots_.emplace_back();
    } else {
      return 0;
    }
    Slot& slot = slots_[index];
    slot.use = slot.use >= kLastUse ? 1 : static_cast<std::uint16_t>(slot.use + 1);
    slot.token = static_cast<std::uint32_t>(slot.use) << 17 | index << 1 | 1u;
    slot.pointer = pointer;
    return slot.token;
  }

  void Give(std::uint32_t token) KIV_EXCLUDES(lock_) {
    kiv::MutexLock guard(lock_);
    const std::uint32_t index = (token >> 1) & 0xFFFF;
    if (index >= slots_.size() || slots_[index].token != token) return;
    slots_[index].token = 0;
    slots_[index].pointer = nullptr;
    free_.push_back(index);
  }

  const void* Read(std::uint32_t token) KIV_EXCLUDES(lock_) {
    kiv::MutexLock guard(lock_);
    const std::uint32_t index = (token >> 1) & 0xFFFF;
    if (index >= slots_.size() || slots_[index].token != token) return nullptr;
    return slots_[index].pointer;
  }

 private:
  kiv::Mutex lock_;
  std::vector<Slot> slots_ KIV_GUARDED_BY(lock_);
  std::vector<std::uint32_t> free_ KIV_GUARDED_BY(lock_);
};

SlotTable& slotTable() {
  static SlotTable* t = new SlotTable;  // never destroyed: tokens may be dropped during static teardown
  return *t;
}

// Tokens of the handle table, should the slots run out.
win::HANDLE InsertHandle(const void* pointer) {
  return kiv::handles::Insert(std::make_shared<PointerObject>(pointer));
}

const void* HandlePointer(win::HANDLE token) {
  auto p = kiv::handles::Get<PointerObject>(token);
  return p ? p->pointer : nullptr;
}

}  // namespace

PointerParam::PointerParam(const void* pointer) : token_(slotTable().Take(pointer)) {
  if (token_ == 0) token_ = InsertHandle(pointer);
}

PointerParam::~PointerParam() {
  if ((token_ & 1u) != 0) {
    slotTable().Give(token_);
  } else {
    kiv::handles::Erase(token_);
  }
}

const void* PointerFromParam(win::LPARAM token) {
  auto h = static_cast<win::HANDLE>(token);
  if (!kiv::messages::ForeignScope::Allows(h)) return nullptr;
  if ((h & 1u) != 0) return slotTable().Read(h);
  return HandlePointer(h);
}

bool CrossesProcesses(win::UINT message) {
  if (message >= win::WM_USER || message == win::WM_COPYDATA) return true;
  return std::binary_search(kIntegerSystemMessages.begin(), kIntegerSystemMessages.end(), message);
}

}  // namespace kiv::messages
