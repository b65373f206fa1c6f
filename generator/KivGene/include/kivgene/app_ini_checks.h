// The application INI's field checks: the CHECK list and one CHECK_nnnn section a field.
#pragma once

#include "kivgene/app_ini_writer.h"
#include "kivgene/control_man.h"

namespace kiv::gene {

// Entry fields and every display field but clocks get a check section.
void KivGene_PrintCHECK(AppIniText& out, const CKivGeneMan& model);

}  // namespace kiv::gene
