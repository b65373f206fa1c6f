// Entry of the wrapper driver's request fuzz target: an operation, its input words and the
// caller memory beside them, as any program of the terminal can send them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace radio::fuzz {

// Input: byte 0 picks the operation; then one 32-bit word per argument; then up to three
// regions, each a 16-bit size, a direction byte and that many bytes (zeros past the input's end).
int ResolveRequest(const std::uint8_t* data, std::size_t size);

}  // namespace radio::fuzz
