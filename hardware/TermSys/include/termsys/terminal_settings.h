// The terminal's own settings kept in the machine's settings file ($KIV_ROOT/machine.ini,
// section [terminal]): facts the system tells about itself (platform type, OS version, user
// language) and how the simulated terminal restarts.
//   [terminal]
//   restart=/path/to/kivrestart   the program a soft reset starts (a host path); none: a reset
//                                 is only journalled
#pragma once

#include <string>
#include <string_view>

namespace kiv::termsys {

// The value of a [terminal] key (names without regard to case), or fallback when it is absent.
std::u16string TerminalSetting(std::string_view key, std::u16string_view fallback = u"");

// Starts the machine's restart program and waits for it: a reset does not come back to its
// caller, which the restart program ends with the machine's other processes (a caller the
// program leaves running, as a test's recorder does, goes on when it has ended). Nothing when
// none is named.
void StartRestart();

}  // namespace kiv::termsys
