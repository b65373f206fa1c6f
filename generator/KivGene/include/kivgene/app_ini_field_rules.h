// The application INI's display formats and input assists of the fields.
#pragma once

#include "kivgene/app_ini_writer.h"
#include "kivgene/control_man.h"

namespace kiv::gene {

// [FORMAT]: the week-day names, then a date, time, number or clock pattern a field.
void KivGene_PrintFORMAT(AppIniText& out, const CKivGeneMan& model);
// [ASSIST]: how each entry field's input is completed (zeros, date, time).
void KivGene_PrintASSIST(AppIniText& out, const CKivGeneMan& model);

}  // namespace kiv::gene
