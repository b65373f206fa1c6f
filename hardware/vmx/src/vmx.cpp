#include "vmx/vmx.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "vmx/device.h"

namespace {

struct DeviceMemory {
  std::mutex mutex;
  bool fails = false;
  std::map<std::pair<win::DWORD, win::DWORD>, std::unique_ptr<unsigned char[]>> windows;
};

DeviceMemory& Memory() {
  // Goes with the library, after its users: each one links it, and made its first mapping after
  // this was made.
  static DeviceMemory memory;
  return memory;
}

}  // namespace

extern "C" win::DWORD GetVMem(const VMemWindow* window, void** mapped, win::DWORD flags) {
  if (window == nullptr || mapped == nullptr || window->size == 0 || flags != 1) return 1;
  DeviceMemory& m = Memory();
  std::lock_guard lock(m.mutex);
  if (m.fails) return 1;
  auto& block = m.windows[{window->physicalAddress, window->size}];
  if (!block) block = std::make_unique<unsigned char[]>(window->size);  // zero-filled
  *mapped = block.get();
  return 0;
}

namespace kiv::vmx {

void SetMappingFails(bool fails) {
  DeviceMemory& m = Memory();
  std::lock_guard lock(m.mutex);
  m.fails = fails;
}

void Reset() {
  DeviceMemory& m = Memory();
  std::lock_guard lock(m.mutex);
  m.fails = false;
  for (auto& [key, block] : m.windows) std::memset(block.get(), 0, key.second);
}

}  // namespace kiv::vmx
