// Entry of the device-process request fuzz target: a frame type (4 bytes) and a body.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kiv::devices::fuzz {

// Decodes the body as a request and as a reply; what decodes must keep its bounds.
int DecodeRequestFrame(const std::uint8_t* data, std::size_t size);

}  // namespace kiv::devices::fuzz
