/*
 * Turns fuzz bytes into one operation, its input block and up to three caller regions, resolves
 * the request against them, and aborts when a resolved pointer breaks the rules. The bytes are
 * consumed strictly in sequence, so a size read early decides where the later fields begin. The
 * regions have to be installed before the request is resolved, since the input words name memory
 * only through them.
 */
#include "driver_request_fuzz_entry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/devices/stream_driver.h"
#include "radiolib/operations.h"
#include "request.h"

namespace radio::fuzz {
namespace {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : p_(data), left_(size) {}
  // Past the end this yields 0 and leaves the pointer alone, so a short input still decodes to a
  // complete request.
  std::uint8_t Byte() { return left_ > 0 ? (--left_, *p_++) : 0; }
  std::uint32_t Word() {
    std::uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return w;
  }

 private:
  const std::uint8_t* p_;
  std::size_t left_;
};

}  // namespace

int ResolveRequest(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const auto& op = radio::ops::kOperations[in.Byte() % radio::ops::kOperations.size()];
  std::vector<std::uint8_t> block(4 * radio::ops::WordCount(op));
  for (std::size_t i = 0; i < block.size(); i += 4) {
    const std::uint32_t w = in.Word();
    std::memcpy(block.data() + i, &w, 4);
  }
  // Each region its own allocation, so that an overrun is seen by the sanitizers.
  std::vector<std::vector<std::uint8_t>> memory(in.Byte() % 4);
  std::vector<kiv::devices::CallerRegion> regions;
  for (auto& bytes : memory) {
    const std::uint16_t length = static_cast<std::uint16_t>(in.Byte() | (in.Byte() << 8)) % 2048;
    // The remainder is 0 to 2, so the cast value is 1 to 3 and zero never becomes a direction.
    const auto direction = static_cast<kiv::devices::Direction>(1 + in.Byte() % 3);
    bytes.resize(length);
    for (auto& b : bytes) b = in.Byte();
    // The stored address stays valid because bytes already has its final size and memory gains no
    // element in this loop.
    regions.push_back({bytes.data(), length, direction});
  }
  kiv::devices::ScopedCallerRegions scope(regions);
  radio::driver::Arguments args;
  if (radio::driver::Resolve(op, block.data(), static_cast<win::DWORD>(block.size()), args) !=
      radio::driver::Resolved::Ok)
    return 0;
  // Whatever was resolved is a region's memory, and a text ends inside it.
  for (std::size_t i = 0; i < op.params.size(); ++i) {
    // Null is a legal outcome for a null word, so it is not looked up among the regions.
    if (args.pointers[i] == nullptr) continue;
    const auto it = std::find_if(regions.begin(), regions.end(),
                                 [&](const auto& r) { return r.address == args.pointers[i]; });
    if (it == regions.end()) std::abort();
    if (op.params[i].kind == radio::ops::Arg::Text) {
      const auto* text = static_cast<const char16_t*>(args.pointers[i]);
      bool ends = false;
      // Only whole 16-bit units are searched: a region of 5 bytes offers 2.
      for (win::DWORD u = 0; u < it->size / 2 && !ends; ++u) ends = text[u] == u'\0';
      if (!ends) std::abort();
    }
  }
  return 0;
}

}  // namespace radio::fuzz
