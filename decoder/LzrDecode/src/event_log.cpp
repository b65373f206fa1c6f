#include "event_log.h"

#include "vmx/vmx.h"

namespace kiv::lzr {
namespace {

constexpr VMemWindow kLogWindow{0xBAB67000u, 32768};
constexpr std::uint32_t kRingOffset = 24576;  // the ring fills the window's last 8192 bytes

}  // namespace

std::int32_t EventLog::Attach() {
  void* mapped = nullptr;
  if (GetVMem(&kLogWindow, &mapped, 1) != 0 || mapped == nullptr) {
    entries_ = nullptr;
    return kNotMapped;
  }
  entries_ = reinterpret_cast<std::uint32_t(*)[4]>(static_cast<unsigned char*>(mapped) + kRingOffset);
  return 0;
}

std::int32_t EventLog::Append(std::uint32_t code, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  if (entries_ == nullptr) return kNotMapped;
  std::uint32_t next = entries_[0][0] + 1;
  if (next >= kEntries || next == 0) next = 1;  // a header from outside may hold anything
  entries_[0][0] = next;
  entries_[next][0] = code;
  entries_[next][1] = a;
  entries_[next][2] = b;
  entries_[next][3] = c;
  return 0;
}

bool EventLog::Read(std::uint32_t n, std::uint32_t* code, std::uint32_t* a, std::uint32_t* b,
                    std::uint32_t* c) const {
  if (entries_ == nullptr || n >= kEntries) return false;
  if (code) *code = entries_[n][0];
  if (a) *a = entries_[n][1];
  if (b) *b = entries_[n][2];
  if (c) *c = entries_[n][3];
  return true;
}

}  // namespace kiv::lzr
