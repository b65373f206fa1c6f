// _DBDef.ini of the current terminal type: the layout of every record table the terminal
// writes (one per application and data sheet) and of every master table a lookup or select
// reads, so that the runtime can pad and split the fixed-width records.
#pragma once

#include <cstdint>

namespace kiv::gene {

// Makes the type's folder below SPEC when missing: 0, 3034, 3035.
std::int32_t KivGene_OutDBDefIni();

}  // namespace kiv::gene
