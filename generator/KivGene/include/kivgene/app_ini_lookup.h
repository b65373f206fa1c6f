// The application INI's lookups: for each key field, where the runtime finds the record of a
// typed key (a master file on the terminal or the data server) and which display fields its
// columns fill.
#pragma once

#include "kivgene/app_ini_writer.h"
#include "kivgene/control_man.h"

namespace kiv::gene {

// [LOOKUP] and one LOOKUP_nnnn section a key field. Marks every master sheet a field looks
// into as used, so that it is sent to the terminal.
void KivGene_PrintLOOKUP(AppIniText& out, const CKivGeneMan& model);

}  // namespace kiv::gene
