// Every call of the setup programs and libraries that changes a file or folder first passes
// through FileChange, so a test can end the process before its Nth such call
// (KIV_SETUP_KILL_AT=N, read once per process and not passed on to the programs it starts) and
// check that the next run recovers. Without the variable FileChange does nothing. The count
// lives in one shared library, so a program and the setup libraries it loads count together.
#pragma once

namespace kiv::setup {

// Counts one file-changing call; ends the process with exit code 137 (as a kill would) when
// this is the call KIV_SETUP_KILL_AT names.
void FileChange();

}  // namespace kiv::setup
