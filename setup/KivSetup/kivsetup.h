// KivSetup: clears the previous installation of the terminal (working folders, runtime
// settings, installed applications) and resets the terminal, logging every file operation to
// "\Temp\KivSetup.log". A second run while one runs ends at once.
#pragma once

namespace kiv::setup {

void RunKivSetup();

}  // namespace kiv::setup
