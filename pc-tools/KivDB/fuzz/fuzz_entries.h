// Entry functions of the data server's fuzz targets. The libFuzzer executables call them, and
// the corpus replay test feeds them every committed corpus file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kiv::db::fuzz {

// Bytes as a received request: the terminator test, the request text and its fields, and the
// allow-list reader on the same text; their invariants must hold.
int Request(const std::uint8_t* data, std::size_t size);

}  // namespace kiv::db::fuzz
