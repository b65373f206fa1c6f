// What LzrReadLib found out about its terminal: the platform, the platform's laser library, and
// whether it serves the laser functions itself over the imager. Found at the first call, not
// while the library is being loaded, and kept until it is unloaded.
#pragma once

#include <cstddef>
#include <string>

#include "platform/base/types.h"

namespace kiv::lzrreadlib {

struct Library {
  std::size_t platform = 0;  // 0 unknown, 1 to 10 the rows of the platform table
  std::u16string platformName;
  win::HMODULE laser = 0;
  win::HMODULE eeprom = 0;
  bool imagerBacked = false;
};

const Library& Lib();

}  // namespace kiv::lzrreadlib
