// KivHInst: the terminal-side installer. Writes DevInfo.ini for the PC, lets the link program
// finish its USB setup, copies the staged cabinets into "<storage>\ce\arm" with version checks
// and starts KivSetup, which clears the old installation and resets the terminal.
#pragma once

namespace kiv::setup {

// The exit code: 0 after KivSetup was started or when another instance runs, -1 on a failure.
int RunKivHInst();

}  // namespace kiv::setup
