// Hooks between the machine's settings and its path state.
#pragma once

namespace kiv::machine {

// Forgets the current Windows directory; the next use starts again from the initial one.
void ResetCurrentDirectory();

}  // namespace kiv::machine
