// Stack life, the fixed PIN, stack events and their thread, and the test hooks.
#include "stack.h"

#include <atomic>
#include <cstring>

#include "platform/clock/clock.h"
#include "platform/devices/serial_ports.h"
#include "platform/named/mappings.h"
#include "platform/registry/registry_key.h"
#include "platform/text/secret.h"
#include "platform/text/text.h"
#include "rtapi/world.h"

namespace kiv::rtapi {
namespace {

// The stack's own settings and their first values.
void WriteDefaultSettings() {
  using Key = kiv::registry::OwnedKey;
  // Each value is written only when reading it yields nothing, so a setting changed between two
  // starts is kept.
  const Key ui = Key::Create(win::HKEY_CURRENT_USER, u"Software\\RXBT\\RX_UIF_SETTINGS");
  if (!ui.Text(u"INBOX_FOLDER")) ui.SetText(u"INBOX_FOLDER", u"\\My Documents\\Bluetooth");
  const Key hci = Key::Create(win::HKEY_CURRENT_USER, u"Software\\RXBT\\HCI");
  if (!hci.Dword(u"DEFAULT_PAGE_SCAN_REP_MODE")) hci.SetDword(u"DEFAULT_PAGE_SCAN_REP_MODE", 1);
  if (!hci.Dword(u"INQUIRY_SCAN_TYPE")) hci.SetDword(u"INQUIRY_SCAN_TYPE", 0);
  if (!hci.Dword(u"PAGE_SCAN_TYPE")) hci.SetDword(u"PAGE_SCAN_TYPE", 0);
  const Key afh = Key::Create(win::HKEY_CURRENT_USER, u"Software\\RXBT\\HCI_SUPPORT_1_2");
  if (!afh.Dword(u"HCI_AFH_CHANNEL_ASSESSMENT_MODE")) afh.SetDword(u"HCI_AFH_CHANNEL_ASSESSMENT_MODE", 0);
  if (!afh.Binary(u"HCI_AFH_HOST_CHANNEL_CLASSIFICATION")) {
    const std::uint8_t all[10] = {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    afh.SetBinary(u"HCI_AFH_HOST_CHANNEL_CLASSIFICATION", all);
  }
}

// Runs one piece of work per turn: a due timer first, otherwise the oldest queued event. The lock
// is held except while the work or the routine runs, so both may call Queue without wait, or
// After. The loop ends only through stopThread.
void EventThread() {
  Stack& s = Stack::Get();
  std::unique_lock lock(s.mutex);
  // The multimap is sorted by deadline, so its first entry is the earliest. Call this with the
  // lock held.
  auto due = [&] { return !s.timed.empty() && s.timed.begin()->first <= kiv::clock::NowMs(); };
  for (;;) {
    // Kept for the whole wait as the value to compare with. If next is 500 and After adds a timer
    // for 300, sooner() turns true and the next turn waits for 300 instead.
    const std::uint64_t next = s.timed.empty() ? kiv::clock::kNever : s.timed.begin()->first;
    // A timer added during the wait that falls due earlier ends the wait, so its deadline counts.
    auto sooner = [&] { return !s.timed.empty() && s.timed.begin()->first < next; };
    kiv::clock::WaitUntil(lock, s.changed, next,
                          [&] { return s.stopThread || !s.events.empty() || due() || sooner(); });
    // Tested before any work, so nothing still pending runs once the stop is asked for.
    if (s.stopThread) return;
    if (due()) {
      // The work leaves the map before the unlock, because the work itself or another thread may
      // change the map meanwhile and the iterator would no longer hold.
      auto work = std::move(s.timed.begin()->second);
      s.timed.erase(s.timed.begin());
      lock.unlock();
      work();
      lock.lock();
      continue;
    }
    // A wait ended by an earlier timer that is not yet due has nothing to deliver; the next turn
    // takes up the new deadline.
    if (s.events.empty()) continue;
    const RxStackEvent event = s.events.front();
    s.events.pop_front();
    // Copied under the lock, since rx_register_stack_event or rx_sdk_deinit may replace it during
    // the delivery.
    const RxStackEventRoutine routine = s.routine;
    // The queue can already be empty while the routine still runs. Without this flag, DrainEvents
    // and a waiting Queue would return before the delivery ends.
    s.delivering = true;
    lock.unlock();
    // With no routine registered the event is dropped, yet it counts as delivered for those who
    // wait.
    if (routine != nullptr) routine(&event);
    lock.lock();
    s.delivering = false;
    s.changed.notify_all();
  }
}

// The mapping is made on the first call and the pointer kept for the life of the process. A
// failure is kept as well: later calls return null without another attempt.
std::atomic<std::uint32_t>* SharedWord() {
  static std::atomic<std::uint32_t>* word = [] {
    const win::HANDLE mapping = win::CreateFileMapping(win::INVALID_HANDLE_VALUE, nullptr, win::PAGE_READWRITE, 0,
                                                       kRxSharedPageSize, kRxSharedPageName);
    auto* page = static_cast<std::uint8_t*>(win::MapViewOfFile(mapping, win::FILE_MAP_ALL_ACCESS, 0, 0, 0));
    // Null is tested before the offset is added, as the sum would no longer compare equal to null.
    return page == nullptr ? nullptr : reinterpret_cast<std::atomic<std::uint32_t>*>(page + kRxReinitWordOffset);
  }();
  return word;
}

}  // namespace

Stack& Stack::Get() {
  static Stack* stack = new Stack;  // never destroyed: the event thread may outlive static teardown
  return *stack;
}

RxStackEvent MakeEvent(std::uint32_t type, std::uint32_t kind, const RxRemoteDevice& device) {
  RxStackEvent event{};
  event.type = type;
  event.kind = kind;
  event.device = device;
  return event;
}

RxRemoteDevice RecordOf(const WorldDevice& device) {
  RxRemoteDevice record{};
  std::memcpy(record.address, device.address.data(), 6);
  // One place stays free, and the record starts zeroed, so a name cut to fit still ends in a zero.
  const std::size_t n = std::min<std::size_t>(device.name.size(), std::size(record.name) - 1);
  std::copy_n(device.name.begin(), n, record.name);
  // Lowest byte first: 0x123456 is stored as 56, 34, 12.
  record.classOfDevice[0] = static_cast<std::uint8_t>(device.classOfDevice);
  record.classOfDevice[1] = static_cast<std::uint8_t>(device.classOfDevice >> 8);
  record.classOfDevice[2] = static_cast<std::uint8_t>(device.classOfDevice >> 16);
  return record;
}

RxRemoteDevice DeviceRecord(const std::u16string& address, const std::u16string& name, std::uint32_t classOfDevice) {
  WorldDevice device;
  // Text that does not parse leaves the address all zeros.
  if (auto parsed = ParseAddress(address)) device.address = *parsed;
  device.name = name;
  device.classOfDevice = classOfDevice;
  return RecordOf(device);
}

// Do not pass wait on the event thread: that thread must come back to its loop before the queue
// can count as delivered.
void Queue(const RxStackEvent& event, bool wait) {
  Stack& s = Stack::Get();
  std::unique_lock lock(s.mutex);
  // While the stack is not started the event is dropped silently, and wait returns at once.
  if (!s.started) return;
  s.events.push_back(event);
  s.changed.notify_all();
  // Waits until the whole queue is delivered, including events added later by others. The test of
  // started frees the waiter when rx_sdk_deinit clears the queue.
  if (wait)
    kiv::clock::WaitUntil(lock, s.changed, kiv::clock::kNever,
                          [&] { return !s.started || (s.events.empty() && !s.delivering); });
}

// The deadline is a point on the clock, not a delay. Timers with equal deadlines run in the order
// they were added.
void After(std::uint64_t deadline, std::function<void()> work) {
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  if (!s.started) return;
  s.timed.emplace(deadline, std::move(work));
  s.changed.notify_all();
}

// The journal gets its line even if Queue then drops the event.
void InjectEvent(std::uint32_t type, std::uint32_t kind, const RxRemoteDevice& device) {
  Record("event(" + std::to_string(type) + ", " + std::to_string(kind) + ")");
  Queue(MakeEvent(type, kind, device), false);
}

// Covers queued events only; timers still pending do not hold it up.
void DrainEvents() {
  Stack& s = Stack::Get();
  std::unique_lock lock(s.mutex);
  kiv::clock::WaitUntil(lock, s.changed, kiv::clock::kNever,
                        [&] { return !s.started || (s.events.empty() && !s.delivering); });
}

std::uint32_t ReinitWord() {
  auto* word = SharedWord();
  // A result of 0 can mean a stored 0 or a failed mapping.
  return word == nullptr ? 0 : word->load();
}

void SetReinitWord(std::uint32_t value) {
  if (auto* word = SharedWord()) word->store(value);
}

void BeginReinitialisation() {
  // Set before the event is queued, so a routine called with event 5 already finds the word at 1.
  SetReinitWord(1);
  InjectEvent(5, 0, RxRemoteDevice{});
}

void EndReinitialisation() { InjectEvent(7, 0, RxRemoteDevice{}); }

}  // namespace kiv::rtapi

using kiv::rtapi::Record;
using kiv::rtapi::Stack;

extern "C" {

int rx_sdk_init_internal(int mode) {
  Record("rx_sdk_init_internal(" + std::to_string(mode) + ")");
  return 0;
}

// A repeated call writes missing settings and binds the ports again, but starts no second thread.
int rx_sdk_init() {
  Record("rx_sdk_init()");
  kiv::rtapi::SharedWord();
  kiv::rtapi::WriteDefaultSettings();
  const kiv::rtapi::World world = kiv::rtapi::LoadWorld();
  for (const auto& [port, node] : world.ports) kiv::serial::BindPort(kiv::text::Utf8ToUtf16(port), node);
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  if (s.started) return 0;
  s.started = true;
  // An earlier rx_sdk_deinit left this set; the new thread would end at once without the reset.
  s.stopThread = false;
  // The new thread first waits for the lock held here, so it begins its loop only after this
  // function lets go.
  s.thread = std::thread(kiv::rtapi::EventThread);
  return 0;
}

// Must not run on the event thread, which cannot join itself.
int rx_sdk_deinit() {
  Record("rx_sdk_deinit()");
  Stack& s = Stack::Get();
  std::thread ending;
  {
    std::lock_guard lock(s.mutex);
    if (!s.started) return kRxErrNotReady;
    // Together with the notification below, this releases callers blocked in Queue or DrainEvents.
    // The PIN, the bonded set and nextHandle are left alone and carry over to the next start.
    s.started = false;
    s.stopThread = true;
    s.routine = nullptr;
    s.events.clear();
    s.timed.clear();
    s.sockets.clear();
    s.known.clear();
    s.sdpHandles.clear();
    s.sdpIterators.clear();
    s.sdpNext.clear();
    s.panConnected = false;
    ++s.panCancels;
    // Moved out so that the join can happen after the lock is released. EventThread needs the lock
    // to see stopThread, and joining while holding it would block both for good.
    ending = std::move(s.thread);
    s.changed.notify_all();
  }
  if (ending.joinable()) ending.join();
  return 0;
}

int rx_switch_bt_power_off() {
  Record("rx_switch_bt_power_off()");
  return 0;
}

int rx_register_stack_event(RxStackEventRoutine routine) {
  Record("rx_register_stack_event()");
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  // Null is allowed and stops the calls. A delivery already under way still uses the old routine.
  s.routine = routine;
  return 0;
}

int rx_get_fixed_pin(char16_t* pin, std::uint32_t size) {
  Record("rx_get_fixed_pin()");
  if (pin == nullptr || size == 0) return kRxErrBadArgument;
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  // size counts characters including the final zero: a PIN of 123456 with size 5 comes back as
  // 1234.
  const std::size_t n = std::min<std::size_t>(s.fixedPin.size(), size - 1);
  std::copy_n(s.fixedPin.begin(), n, pin);
  pin[n] = u'\0';
  return 0;
}

int rx_set_fixed_pin(const char16_t* pin) {
  // The journal gets the mask in place of the PIN.
  Record("rx_set_fixed_pin(" + kiv::rtapi::Utf8(kiv::secret::kMask) + ")");
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  // The old key is wiped before its memory goes.
  std::fill(s.fixedPin.begin(), s.fixedPin.end(), u'\0');
  // Null clears the PIN.
  s.fixedPin = pin == nullptr ? std::u16string() : std::u16string(pin);
  return 0;
}

}  // extern "C"
