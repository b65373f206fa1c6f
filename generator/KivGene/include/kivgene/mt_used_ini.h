// _MTUsed.ini of the current terminal type: a transfer script, in spite of its name, that
// sends exactly the master files the applications look up or select from. It travels with the
// INI set; an empty file means no master file is used.
#pragma once

#include <cstdint>

namespace kiv::gene {

// Makes the type's folder below SPEC when missing: 0, 3045, 3046.
std::int32_t KivGene_CreateMTUsed();

}  // namespace kiv::gene
