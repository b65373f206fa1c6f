// Whether one of the platform's API sets is ready. The sets (numbers such as 80 to 87) stand for
// services of the terminal's system that start one after the other after a cold start; here
// they are all ready unless the machine says otherwise in machine.ini:
//   [api]
//   notready=85,81     sets that never become ready
#pragma once

#include "platform/base/types.h"

namespace win {

BOOL IsAPIReady(DWORD apiSet);

}  // namespace win
