// Registered window messages: one number per name (without regard to case) for the whole
// machine, in 0xC000..0xFFFF, the same in every process and for the life of the machine folder.
#pragma once

#include "platform/base/types.h"

namespace win {

// 0 for a null or empty name, or when the range is used up.
UINT RegisterWindowMessage(LPCWSTR name);

}  // namespace win
