// The application INI's scan definitions: which entry fields take reads from the bar-code and
// card readers, with which codes, and where the pieces of a read go.
#pragma once

#include "kivgene/app_ini_writer.h"
#include "kivgene/control_man.h"

namespace kiv::gene {

// [SCAN] and one SCAN_nnnn section a field. A design without any token lets every code field
// read everything.
void KivGene_PrintSCAN(AppIniText& out, const CKivGeneMan& model);

}  // namespace kiv::gene
