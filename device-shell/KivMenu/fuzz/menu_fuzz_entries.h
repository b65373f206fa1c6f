// Entry functions of the menu's fuzz targets: the upload result file and the menu pages, both
// files that come to the terminal from outside. Each returns 0 and aborts when an invariant
// fails.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kiv::menu::fuzz {

// The bytes as <group>_<term>.rst: nothing but this terminal's accepted upload files may go.
int ResultFile(const std::uint8_t* data, std::size_t size);
// The bytes as _Menu.ini: every page reads within its limits.
int MenuPage(const std::uint8_t* data, std::size_t size);

}  // namespace kiv::menu::fuzz
