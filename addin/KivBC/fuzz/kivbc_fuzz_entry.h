// Entries of the bar-code fuzz targets; the corpus replay test feeds them every committed file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kiv::kivbc::fuzz {

// The bytes as a width list. Aborts when a width listed is 0 or over the limit, or when the
// widths written back as a list do not read the same.
int WidthList(const std::uint8_t* data, std::size_t size);

// The first byte picks a symbology row, the rest is the data. Aborts when an accepted encoding
// draws no bars, an element that is not 1 to 9 modules (a listed width outside 1 to 99), a
// symbol that does not end with a bar, or a labelled picture whose bars leave the bars' band.
int Encoders(const std::uint8_t* data, std::size_t size);

}  // namespace kiv::kivbc::fuzz
