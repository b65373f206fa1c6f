// One application INI per application sheet of the current terminal type, and the design INI's
// [DATASHEET] entries written in the same pass.
#pragma once

#include <cstdint>

namespace kiv::gene {

// Writes the application INIs of every application sheet and records the data sheets: 0 or the
// first failure code met.
std::int32_t KivGene_CreateAppIni();

}  // namespace kiv::gene
