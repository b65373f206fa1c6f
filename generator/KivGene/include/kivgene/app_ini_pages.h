// The application INI's focus order, page sections and field list: which entry field gets the
// focus when, which controls and buttons belong to each page, and the field ids by name.
#pragma once

#include "kivgene/app_ini_writer.h"
#include "kivgene/control_man.h"

namespace kiv::gene {

// [FOCUS]: entry fields in order, first and loop focus, last-entry flag, the button ids.
void KivGene_PrintFOCUS(AppIniText& out, const CKivGeneMan& model);
// [PAGE], and with two pages or more its list and one PAGE_nn section a page.
void KivGene_PrintPAGE(AppIniText& out, const CKivGeneMan& model);
// [FIELD]: name and id of every field (captions left out).
void KivGene_PrintFIELD(AppIniText& out, const CKivGeneMan& model);

}  // namespace kiv::gene
