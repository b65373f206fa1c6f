// The platform laser libraries' stand-in: it serves the LZR calls through the laser driver
// "LSC1:" (opened at the first call and kept) with its control codes; option setters read the
// options with code 5, change them and write them back with code 4. Every call is journaled
// under "LaserLib" (hwjournal/journal.h).
#pragma once

#include <cstdint>

#include "platform/base/types.h"
#include "lzr/lzr_driver.h"
#include "lzr/lzr_options.h"

namespace kiv::laserlib {

// The platform this build of the library stands in for (1 to 7): platforms 6 and 7 take the
// options record in its 228-byte form of twelve codes.
extern const int kPlatform;

}  // namespace kiv::laserlib
