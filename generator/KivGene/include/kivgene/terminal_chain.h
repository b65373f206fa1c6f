// The per-terminal output chain: every file of the current terminal type, in a fixed order.
#pragma once

#include <array>
#include <cstdint>

#include "kivgene/transfer_scripts.h"

namespace kiv::gene {

// One step of the chain and the function that runs it.
struct ChainStep {
  const char16_t* name;
  std::int32_t (*run)();
};

// The steps in the order the terminal and the data server depend on them.
const std::array<ChainStep, 13>& TerminalChainSteps();

// Writes the file set of the run state's current terminal type and stages it: 0 or the code of
// the first failing step. A failed type leaves no set behind that could be sent: its generated
// INIs, its staging folder and its application transfer script are deleted.
std::int32_t KivGene_CreateIni();

}  // namespace kiv::gene
