// The per-terminal output chain: every file of the current terminal type, in a fixed order.
#pragma once

#include <cstdint>

namespace kiv::gene {

// Writes the file set of the run state's current terminal type and stages it: 0 or the code of
// the first failing step.
std::int32_t KivGene_CreateIni();

// Writes ApRcv<current type>.scr, the script that sends the staged INI files to the terminal.
std::int32_t KivGene_CreateAppRecv();

}  // namespace kiv::gene
