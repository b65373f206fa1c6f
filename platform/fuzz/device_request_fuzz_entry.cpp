#include "device_request_fuzz_entry.h"

#include <cstdlib>
#include <span>

#include "devices/device_wire.h"

namespace kiv::devices::fuzz {

int DecodeRequestFrame(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint32_t type = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
  const std::span<const std::uint8_t> body(data + 4, size - 4);
  if (const auto request = wire::DecodeRequest(type, body)) {
    std::uint64_t total = 0;
    for (const auto& region : request->regions) {
      if (region.bytes.size() != region.size) std::abort();
      total += region.size;
    }
    if (total > wire::kMaxRegionBytes || request->regions.size() > wire::kMaxRegions ||
        request->data.size() > wire::kMaxBlock || request->out.size() > wire::kMaxBlock ||
        request->key.size() > wire::kMaxKeyUnits)
      std::abort();
  }
  if (const auto reply = wire::DecodeReply(body)) {
    if (reply->data.size() > wire::kMaxBlock || reply->regions.size() > wire::kMaxRegions) std::abort();
  }
  return 0;
}

}  // namespace kiv::devices::fuzz
