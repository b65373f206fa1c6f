// The runtime's log: lines about settings and data files that the runtime refused or could not
// use in full, so that whoever looks after the terminal learns why a field, a lookup or a rule
// behaved as it did. Lines go to the standard error of the host program, "KivApp: " first.
#pragma once

#include <string_view>

namespace kiv::app {

void KivLog(std::u16string_view line);

}  // namespace kiv::app
