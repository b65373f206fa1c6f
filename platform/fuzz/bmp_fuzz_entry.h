// Entry of the bitmap-file fuzz target; the corpus replay test feeds it every committed file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kiv::bmp::fuzz {

// Decodes the bytes as a file; a decoded image must hold exactly width × height pixels.
int Decode(const std::uint8_t* data, std::size_t size);

}  // namespace kiv::bmp::fuzz
