// Handle values the process-wide handle table leaves to others.
#pragma once

#include "platform/base/types.h"

namespace kiv::handles {

// From here up: the tokens of pointers in message parameters (kiv::messages::PointerParam),
// which name slots of their own table.
inline constexpr win::HANDLE kFirstPointerToken = 0xF0000000u;

}  // namespace kiv::handles
