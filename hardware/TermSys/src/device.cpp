#include "device_internal.h"

namespace kiv::termsys {
namespace {

struct Device {
  std::mutex lock;
  DeviceState state;
  std::vector<JournalEntry> journal;
};

Device& TheDevice() {
  // Never destroyed: programs may still call the library from static destructors.
  static Device* device = new Device;
  return *device;
}

}  // namespace

namespace detail {

std::mutex& Lock() { return TheDevice().lock; }
DeviceState& StateLocked() { return TheDevice().state; }

void RecordLocked(std::string_view function, std::initializer_list<std::uint32_t> arguments) {
  TheDevice().journal.push_back({std::string(function), std::vector<std::uint32_t>(arguments)});
}

}  // namespace detail

void Reset() {
  std::lock_guard guard(detail::Lock());
  TheDevice().state = DeviceState{};
  TheDevice().journal.clear();
}

void Configure(const std::function<void(DeviceState&)>& change) {
  std::lock_guard guard(detail::Lock());
  change(TheDevice().state);
}

DeviceState State() {
  std::lock_guard guard(detail::Lock());
  return TheDevice().state;
}

std::vector<JournalEntry> Journal() {
  std::lock_guard guard(detail::Lock());
  return TheDevice().journal;
}

void ClearJournal() {
  std::lock_guard guard(detail::Lock());
  TheDevice().journal.clear();
}

}  // namespace kiv::termsys
