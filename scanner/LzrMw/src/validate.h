// Checking an options pair that a caller offers against a reference pair and the registry
// length limits: refused parts are repaired from the reference, and the answer says so.
#pragma once

#include <array>
#include <cstdint>

#include "lzr/lzr_options.h"

namespace kiv::lzrmw {

struct ValidationLimits {
  std::array<std::uint32_t, 34> lengths;  // Min, Max per symbology (registry Cd39Min ...)
  bool cmpChkFlag = false;                // CMPCNT 0 allowed
};

// 0 when nothing was refused, else 254 (the refused fields now hold the reference's values).
std::int32_t ValidateOptions(lzr::LzrOptions& work, lzr::LzrCustomise& workCustomise, const lzr::LzrOptions& ref,
                             const lzr::LzrCustomise& refCustomise, const ValidationLimits& limits);

}  // namespace kiv::lzrmw
