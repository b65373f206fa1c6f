// Entry functions of the scanner's fuzz targets: the laser driver's control-code dispatcher and
// the settings file reader (LZRDRV.ini and LZRDecoder.ini). Each returns 0 and stops the process
// when it finds a broken rule (a write outside a block, a value wider than its field).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kiv::lzr::fuzz {

// u32 control code, u32 out-block size (taken modulo 8192), then the in block.
int ControlCode(const std::uint8_t* data, std::size_t size);
// One byte choosing the key table (even: LZRDRV.ini, odd: LZRDecoder.ini), then the file text.
int SettingsFile(const std::uint8_t* data, std::size_t size);

}  // namespace kiv::lzr::fuzz
