// The application INI's record outputs and master selects: the OUTPUT list with its OUTPUT_nn
// definitions, and the SELECT list with one SELECT_nnnn section a select field.
#pragma once

#include <cstdint>

#include "kivgene/app_ini_writer.h"
#include "kivgene/control_man.h"

namespace kiv::gene {

// Writes [OUTPUT] and exactly the definitions it lists: 0, or 3009 when the AppSheet.ini extra
// fields would put record values under the wrong columns (nothing is written then; the
// application INI must not be written either).
std::int32_t KivGene_PrintOUTPUT(AppIniText& out, const CKivGeneMan& model);

// Writes [SELECT] and one section a control with a select name; marks the masters it reads
// as used.
void KivGene_PrintSELECT(AppIniText& out, const CKivGeneMan& model);

}  // namespace kiv::gene
