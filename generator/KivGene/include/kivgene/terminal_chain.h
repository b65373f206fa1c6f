// The per-terminal output chain: every file of the current terminal type, in a fixed order.
#pragma once

#include <cstdint>

#include "kivgene/transfer_scripts.h"

namespace kiv::gene {

// Writes the file set of the run state's current terminal type and stages it: 0 or the code of
// the first failing step. A failed type leaves no set behind that could be sent: its generated
// INIs, its staging folder and its application transfer script are deleted.
std::int32_t KivGene_CreateIni();

}  // namespace kiv::gene
