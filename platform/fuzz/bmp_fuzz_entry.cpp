#include "bmp_fuzz_entry.h"

#include <cstdlib>
#include <span>

#include "platform/drawing/bmp.h"

namespace kiv::bmp::fuzz {

int Decode(const std::uint8_t* data, std::size_t size) {
  auto image = kiv::bmp::Decode(std::span(data, size));
  if (image &&
      (image->width <= 0 || image->height <= 0 ||
       image->pixels.size() != static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height))) {
    std::abort();
  }
  return 0;
}

}  // namespace kiv::bmp::fuzz
