// Every call of the setup programs and libraries that changes a file or folder first passes
// through FileChange, so a test can end a process before its Nth such call and check that the
// next run recovers:
//   KIV_SETUP_KILL_AT=N            this process (the one started with the setting)
//   KIV_SETUP_KILL_AT=<program>:N  the programs of that file name (without regard to case)
//                                  started from here, directly or through other programs
// The program the setting is meant for takes it out of its environment, so the programs it
// starts are not killed by a count meant for it; others pass it on. Without the variable
// FileChange does nothing. The count lives in one shared library, so a program and the setup
// libraries it loads count together.
#pragma once

namespace kiv::setup {

// Counts one file-changing call; ends the process with exit code 137 (as a kill would) when
// this is the call KIV_SETUP_KILL_AT names.
void FileChange();

}  // namespace kiv::setup
