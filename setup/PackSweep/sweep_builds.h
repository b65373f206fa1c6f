// The builds of PackSweep, one per service pack: the pack's staging and backup folders and the
// installed-application keys that record its cabinet.
#pragma once

#include "sweep.h"

namespace kiv::setup {

inline constexpr SweepBuild kLaserSweep{u"\\Temp\\ServicePack", u"\\Temp\\ServicePackOld",
                                        {u"SOFTWARE\\Apps\\NELVO VRQ3J Laser 101", u"SOFTWARE\\Apps\\NELVO VRQ3E Laser 101"}};
inline constexpr SweepBuild kUsbClientSweep{u"\\Temp\\ServicePack", u"\\Temp\\ServicePackOld",
                                            {u"SOFTWARE\\Apps\\NELVO USB CLIENT 1.30", u""}};
inline constexpr SweepBuild kBluetoothSweep{u"\\Temp\\RSP300", u"\\Temp\\RSP300Old",
                                            {u"SOFTWARE\\Apps\\NELVO Bluetooth Library Version 3.00", u""}};

}  // namespace kiv::setup
