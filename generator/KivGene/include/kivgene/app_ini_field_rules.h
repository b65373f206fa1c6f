// The application INI's field rules: initial values, display formats and input assists.
#pragma once

#include "kivgene/app_ini_writer.h"
#include "kivgene/control_man.h"

namespace kiv::gene {

// [INIT]: the count and status texts on an entry screen, then the first and the repeat value
// of every field. A "$" initial value is upper-cased in the model as well.
void KivGene_PrintINIT(AppIniText& out, CKivGeneMan& model);
// [FORMAT]: the week-day names, then a date, time, number or clock pattern a field.
void KivGene_PrintFORMAT(AppIniText& out, const CKivGeneMan& model);
// [ASSIST]: how each entry field's input is completed (zeros, date, time).
void KivGene_PrintASSIST(AppIniText& out, const CKivGeneMan& model);

}  // namespace kiv::gene
