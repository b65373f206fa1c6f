// The decoder's diagnostic event log: 512 entries {code, a, b, c} in device memory. Entry 0's
// first word is the index of the entry written last; entries 1-511 form the ring. Written
// without a lock, as the driver reads it only to dump it: a dump taken during a scan may show a
// partly written entry.
#pragma once

#include <cstdint>

namespace kiv::lzr {

class EventLog {
 public:
  static constexpr std::uint32_t kEntries = 512;
  static constexpr std::int32_t kNotMapped = -63737;

  // Maps the device-memory window; kNotMapped leaves the log off.
  std::int32_t Attach();
  bool Mapped() const { return entries_ != nullptr; }

  // 0, or kNotMapped (nothing written).
  std::int32_t Append(std::uint32_t code, std::uint32_t a = 0, std::uint32_t b = 0, std::uint32_t c = 0);

  // The four words of entry n; false (outputs untouched) when unmapped or n is beyond the ring.
  bool Read(std::uint32_t n, std::uint32_t* code, std::uint32_t* a, std::uint32_t* b, std::uint32_t* c) const;

 private:
  std::uint32_t (*entries_)[4] = nullptr;
};

}  // namespace kiv::lzr
