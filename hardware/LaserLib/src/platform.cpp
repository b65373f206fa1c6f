// One build of the laser library per platform: which one this is.
#include "bridge.h"

namespace kiv::laserlib {
extern const int kPlatform = KIV_LASER_PLATFORM;
}  // namespace kiv::laserlib
